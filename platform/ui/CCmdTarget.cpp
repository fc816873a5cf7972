/*
 * Finds and runs message-map handlers by walking a class's table and then each base table in turn,
 * so an entry of a derived class is found before one of its base.
 */
#include "platform/ui/CCmdTarget.h"

const MessageMap* CCmdTarget::GetMessageMap() const
{
    // The root table has no entries and a null base, which ends every chain.
    static const MessageMap map{nullptr, {}};
    return &map;
}

const MessageMapEntry* CCmdTarget::FindEntry(UINT message, UINT id, UINT code) const
{
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (const MessageMapEntry& e : map->entries) {
            if (e.message != message)
                continue;
            // Only commands must match id and code as well; any other message matches on the
            // message alone, so the first entry for it wins.
            if (message == WM_COMMAND && (e.id != id || e.code != code))
                continue;
            return &e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code)
{
    const MessageMapEntry* e = FindEntry(WM_COMMAND, id, code);
    if (e == nullptr)
        return FALSE;
    // The handler gets id in the low word and code in the high word, as in a WM_COMMAND wParam;
    // lParam is 0.
    e->thunk(this, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0);
    return TRUE;
}
