/*
 * Keeps one process-wide atomic tally: Created adds one, Destroyed subtracts one, and Live reads
 * it.
 */
#include "platform/mshtml/HtmlEngineObjectCount.h"

#include <atomic>

namespace {
std::atomic<long> g_live{0};
}

void HtmlEngineObjectCount::Created()
{
    ++g_live;
}

void HtmlEngineObjectCount::Destroyed()
{
    --g_live;
}

long HtmlEngineObjectCount::Live()
{
    return g_live.load();
}
