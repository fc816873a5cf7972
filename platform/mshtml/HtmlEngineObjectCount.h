// Counts the engine's live COM objects, for HtmlEngineLiveObjects().
#pragma once

class HtmlEngineObjectCount {
public:
    static void Created();
    static void Destroyed();
    static long Live();
};
