/*
 * Loads the embedded resource script once and hands out the icons it names, caching each icon by
 * id for the rest of the process. Script() reads and parses the Qt resource file only on its first
 * call, inside std::call_once; if the file cannot be opened or parsed, the shared script stays
 * null and every later call returns null without trying again. Icon() calls Script() first, then
 * looks up the id under the shared mutex, and builds and caches a QIcon from the file the script
 * names.
 */
#include "platform/ui/qt/QtResources.h"

#include "platform/kernel/DebugOutput.h"
#include "platform/ui/qt/QtIcon.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace platform::ui {

namespace {

constexpr const char* kScriptPath = ":/skarrow/dialogs.rc";

// State shared by Script() and Icon(). The mutex guards only the icon map; the script is written
// once, inside call_once.
struct Loaded {
    std::unique_ptr<ResourceScript> script;
    std::map<int, std::unique_ptr<HICON__>> icons;
    std::mutex mutex;
};

Loaded& State()
{
    // A function-local static, so the state is built on first use.
    static Loaded loaded;
    return loaded;
}

} // namespace

const ResourceScript* QtResources::Script()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFile file(QString::fromLatin1(kScriptPath));
        if (!file.open(QIODevice::ReadOnly)) {
            OutputDebugStringA("resource script missing from the program\n");
            return;
        }
        QByteArray data = file.readAll();
        auto script = std::make_unique<ResourceScript>();
        std::string error;
        if (!script->Parse(
                std::string_view(data.constData(), static_cast<std::size_t>(data.size())),
                &error)) {
            OutputDebugStringA(("resource script: " + error + "\n").c_str());
            return;
        }
        State().script = std::move(script);
    });
    return State().script.get();
}

HICON QtResources::Icon(int id)
{
    const ResourceScript* script = Script();
    if (script == nullptr)
        return nullptr;
    const IconResource* resource = script->FindIcon(id);
    if (resource == nullptr)
        return nullptr;
    Loaded& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.icons.find(id);
    if (it != state.icons.end())
        return it->second.get();
    // The cleanup routine is registered while the map is still empty, which ties it to the first
    // icon cached.
    if (state.icons.empty()) {
        // Pictures must go before the toolkit does.
        qAddPostRoutine([] {
            Loaded& loaded = State();
            std::lock_guard<std::mutex> lock(loaded.mutex);
            loaded.icons.clear();
        });
    }
    auto icon = std::make_unique<HICON__>();
    icon->icon = QIcon(QStringLiteral(":/skarrow/") + QString::fromUtf8(resource->file.c_str()));
    // A null icon is not cached, so a later call for the same id reads the file again.
    if (icon->icon.isNull())
        return nullptr;
    HICON result = icon.get();
    state.icons.emplace(id, std::move(icon));
    return result;
}

} // namespace platform::ui
