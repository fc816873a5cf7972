// Message maps: each class that handles messages or commands lists them in a
// static table of entries, chained to its base class's table. An entry binds
// a message (or a command id and notification code) to a member function:
//
//     const MessageMap* CMyDlg::GetMessageMap() const
//     {
//         static const MessageMapEntry entries[] = {
//             MapClicked<&CMyDlg::OnStart>(IDOK),
//             MapMessage<&CMyDlg::OnDone>(WM_MY_DONE),
//         };
//         static const MessageMap map{CDialog::GetMessageMap(), entries};
//         return &map;
//     }
//
// Handlers take no arguments or (WPARAM, LPARAM); they return void, a number
// or a handle.
#pragma once

#include "platform/ui/UiTypes.h"

#include <cstddef>
#include <span>
#include <type_traits>

class CCmdTarget;

using MessageThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message; // WM_COMMAND for commands
    UINT code;    // notification code of a command (BN_CLICKED, ...)
    UINT id;      // command or control id
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* base;
    std::span<const MessageMapEntry> entries;
};

namespace platform::ui {

template <class F> struct HandlerClass;
template <class C, class R, class... A> struct HandlerClass<R (C::*)(A...)> {
    using type = C;
};

template <auto Handler> LRESULT InvokeHandler(CCmdTarget* target, WPARAM wParam, LPARAM lParam)
{
    using F = decltype(Handler);
    using C = typename HandlerClass<F>::type;
    C* self = static_cast<C*>(target);
    if constexpr (std::is_invocable_v<F, C*, WPARAM, LPARAM>) {
        using R = std::invoke_result_t<F, C*, WPARAM, LPARAM>;
        if constexpr (std::is_void_v<R>) {
            (self->*Handler)(wParam, lParam);
            return 0;
        } else if constexpr (std::is_pointer_v<R>) {
            return reinterpret_cast<LRESULT>((self->*Handler)(wParam, lParam));
        } else {
            return static_cast<LRESULT>((self->*Handler)(wParam, lParam));
        }
    } else {
        using R = std::invoke_result_t<F, C*>;
        if constexpr (std::is_void_v<R>) {
            (self->*Handler)();
            return 0;
        } else if constexpr (std::is_pointer_v<R>) {
            return reinterpret_cast<LRESULT>((self->*Handler)());
        } else {
            return static_cast<LRESULT>((self->*Handler)());
        }
    }
}

} // namespace platform::ui

// A window message.
template <auto Handler> constexpr MessageMapEntry MapMessage(UINT message)
{
    return {message, 0, 0, &platform::ui::InvokeHandler<Handler>};
}
// A command with a notification code from control or menu id.
template <auto Handler> constexpr MessageMapEntry MapCommand(UINT id, UINT code = BN_CLICKED)
{
    return {WM_COMMAND, code, id, &platform::ui::InvokeHandler<Handler>};
}
// A button click.
template <auto Handler> constexpr MessageMapEntry MapClicked(UINT id)
{
    return MapCommand<Handler>(id, BN_CLICKED);
}

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // The class's table; the chain ends with a null base.
    virtual const MessageMap* GetMessageMap() const;

    // Runs the handler of a command; FALSE when no table of the chain has one.
    virtual BOOL OnCmdMsg(UINT id, UINT code);

protected:
    // Finds the handler of a message (commands: WM_COMMAND with id and code).
    const MessageMapEntry* FindEntry(UINT message, UINT id, UINT code) const;
};
