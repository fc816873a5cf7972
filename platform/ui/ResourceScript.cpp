/*
 * Parses a small resource script line by line into icon and dialog templates. Tokenize splits each
 * line into tokens, a Reader consumes the tokens of one statement, and Parse runs a three-state
 * machine: top level, dialog header, control list. Finished icons and dialogs are appended to the
 * script's lists. The first error stops parsing with a message that names its line, and templates
 * finished before it stay in the lists.
 */
#include "platform/ui/ResourceScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

namespace platform::ui {

namespace {

// The styles the framework knows how to build; anything else is a mistake in
// the script and is reported rather than silently ignored.
constexpr std::string_view kKnownStyles[] = {
    "WS_POPUP",
    "WS_CAPTION",
    "WS_SYSMENU",
    "WS_MINIMIZEBOX",
    "WS_TABSTOP",
    "WS_GROUP",
    "WS_BORDER",
    "WS_VSCROLL",
    "WS_HSCROLL",
    "WS_DISABLED",
    "DS_MODALFRAME",
    "DS_SETFONT",
    "DS_SHELLFONT",
    "BS_PUSHBUTTON",
    "BS_DEFPUSHBUTTON",
    "BS_AUTOCHECKBOX",
    "BS_GROUPBOX",
    "ES_LEFT",
    "ES_AUTOHSCROLL",
    "ES_NUMBER",
    "SS_LEFT",
    "SS_LEFTNOWORDWRAP",
    "LBS_OWNERDRAWFIXED",
    "LBS_HASSTRINGS",
    "LBS_NOTIFY",
    "LBS_NOINTEGRALHEIGHT",
    "NOT_WS_VISIBLE",
};
// The only names accepted after EXSTYLE, checked apart from the window styles.
constexpr std::string_view kKnownExStyles[] = {"WS_EX_APPWINDOW", "WS_EX_CLIENTEDGE"};
// Class names are compared exactly, so a lower-case "button" is refused.
constexpr std::string_view kKnownClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "PROGRESS"};

// Bar separates the names of a style list, NAME | NAME.
enum class TokenKind { Number, Identifier, String, Comma, Bar };

struct Token {
    TokenKind kind;
    std::string text;
    // Holds a value only for Number tokens; every other kind leaves it 0.
    int number = 0;
};

// Splits one line into tokens; false with a message on a malformed line.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error)
{
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A carriage return counts as a blank, so CRLF line ends tokenize like LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            break;
        } else if (c == ',') {
            out.push_back({TokenKind::Comma, ",", 0});
            ++i;
        } else if (c == '|') {
            out.push_back({TokenKind::Bar, "|", 0});
            ++i;
        } else if (c == '"') {
            std::string s;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    // A doubled quote inside a string stands for one quote: "a""b" gives a"b.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        s += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                s += line[i++];
            }
            // Lines are tokenized one at a time, so a string must close on its own line.
            if (!closed) {
                error = "unterminated string";
                return false;
            }
            out.push_back({TokenKind::String, s, 0});
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            // A '-' starts a number and takes the digits after it; a '-' with no digits fails in
            // from_chars and is reported as a bad number.
            std::size_t start = i++;
            while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
                ++i;
            std::string_view digits = line.substr(start, i - start);
            int value = 0;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // from_chars also rejects values outside int, such as 99999999999.
            if (ec != std::errc() || end != digits.data() + digits.size()) {
                error = "bad number '" + std::string(digits) + "'";
                return false;
            }
            out.push_back({TokenKind::Number, std::string(digits), value});
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i++;
            while (i < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
                ++i;
            // The text is kept exactly as written; keywords and names are later compared
            // case-sensitively.
            out.push_back({TokenKind::Identifier, std::string(line.substr(start, i - start)), 0});
        } else {
            // Any other character outside quotes, such as '(' or ';', makes the line malformed.
            error = std::string("unexpected character '") + c + "'";
            return false;
        }
    }
    return true;
}

// Reads tokens of one statement in order.
class Reader {
public:
    // Keeps a reference, so the token vector must outlive the reader; m_pos only moves forward.
    explicit Reader(const std::vector<Token>& tokens) : m_t(tokens) {}

    bool AtEnd() const { return m_pos >= m_t.size(); }

    bool Number(int& value, std::string& error)
    {
        // On a mismatch nothing is consumed and error names what was expected.
        if (AtEnd() || m_t[m_pos].kind != TokenKind::Number) {
            error = "number expected";
            return false;
        }
        value = m_t[m_pos++].number;
        return true;
    }
    bool String(std::string& value, std::string& error)
    {
        if (AtEnd() || m_t[m_pos].kind != TokenKind::String) {
            error = "quoted text expected";
            return false;
        }
        value = m_t[m_pos++].text;
        return true;
    }
    bool Identifier(std::string& value, std::string& error)
    {
        if (AtEnd() || m_t[m_pos].kind != TokenKind::Identifier) {
            error = "name expected";
            return false;
        }
        value = m_t[m_pos++].text;
        return true;
    }
    bool Comma(std::string& error)
    {
        if (AtEnd() || m_t[m_pos].kind != TokenKind::Comma) {
            error = "',' expected";
            return false;
        }
        ++m_pos;
        return true;
    }
    // An id: a number or one of the symbolic ids.
    bool Id(int& value, std::string& error)
    {
        // IDOK and IDCANCEL become 1 and 2, and IDC_STATIC -1, the value Parse exempts from its
        // duplicate-id check; any other name is refused.
        if (!AtEnd() && m_t[m_pos].kind == TokenKind::Identifier) {
            const std::string& name = m_t[m_pos].text;
            if (name == "IDOK")
                value = 1;
            else if (name == "IDCANCEL")
                value = 2;
            else if (name == "IDC_STATIC")
                value = -1;
            else {
                error = "unknown id '" + name + "'";
                return false;
            }
            ++m_pos;
            return true;
        }
        return Number(value, error);
    }
    // NAME | NAME | ... or 0; every name must be in known.
    template <class Known>
    bool Styles(std::vector<std::string>& out, const Known& known, std::string& error)
    {
        // A single 0 stands for no styles and leaves out unchanged; only a Number token of value 0
        // counts.
        if (!AtEnd() && m_t[m_pos].kind == TokenKind::Number && m_t[m_pos].number == 0) {
            ++m_pos;
            return true;
        }
        while (true) {
            std::string name;
            if (!Identifier(name, error))
                return false;
            if (std::find(std::begin(known), std::end(known), name) == std::end(known)) {
                error = "unknown style '" + name + "'";
                return false;
            }
            out.push_back(name);
            // The list ends at the first token that is not '|', so a trailing '|' makes the next
            // Identifier fail with "name expected".
            if (AtEnd() || m_t[m_pos].kind != TokenKind::Bar)
                return true;
            ++m_pos;
        }
    }
    // a, b, c, d
    bool Rect(int& x, int& y, int& cx, int& cy, std::string& error)
    {
        // Short-circuit evaluation stops at the first missing number or comma and leaves its
        // message in error.
        return Number(x, error) && Comma(error) && Number(y, error) && Comma(error) &&
               Number(cx, error) && Comma(error) && Number(cy, error);
    }
    bool End(std::string& error)
    {
        if (!AtEnd()) {
            // Names the first extra token, such as a comma after a complete rectangle.
            error = "unexpected '" + m_t[m_pos].text + "' at end of statement";
            return false;
        }
        return true;
    }

private:
    const std::vector<Token>& m_t;
    std::size_t m_pos = 0;
};

} // namespace

// Style names match only exactly as written in the script.
bool ControlTemplate::Has(std::string_view style) const
{
    return std::find(styles.begin(), styles.end(), style) != styles.end();
}

bool DialogTemplate::Has(std::string_view style) const
{
    return std::find(styles.begin(), styles.end(), style) != styles.end();
}

bool ResourceScript::Parse(std::string_view text, std::string* errorOut)
{
    enum class State { Top, DialogHead, Controls };
    State state = State::Top;
    // Collects one dialog from its DIALOG line to its END, where it is moved into dialogs.
    DialogTemplate current;
    int lineNo = 0;
    std::string error;

    auto fail = [&](const std::string& why) {
        if (errorOut)
            *errorOut = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };

    std::size_t pos = 0;
    // A UTF-8 byte-order mark at the start is not part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    // The <= keeps a last line without a newline; afterwards pos is set past the end to stop.
    // Empty text runs once on an empty line.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;

        std::vector<Token> tokens;
        if (!Tokenize(line, tokens, error))
            return fail(error);
        // Blank and comment-only lines are skipped but still counted in lineNo.
        if (tokens.empty())
            continue;
        Reader r(tokens);
        // Used only in the control list, to spot END.
        const Token& first = tokens[0];

        if (state == State::Top) {
            int id = 0;
            std::string kind;
            // Every top-level statement is a numeric id and a kind, as in 100 ICON "app.ico" or
            // 102 DIALOG 0, 0, 200, 120.
            if (!r.Number(id, error) || !r.Identifier(kind, error))
                return fail(error);
            if (kind == "ICON") {
                IconResource icon;
                icon.id = id;
                if (!r.String(icon.file, error) || !r.End(error))
                    return fail(error);
                // An icon's duplicate check comes after its line has parsed, so a malformed second
                // icon reports its syntax error first.
                if (FindIcon(id) != nullptr)
                    return fail("icon " + std::to_string(id) + " defined twice");
                icons.push_back(icon);
            } else if (kind == "DIALOG") {
                // A dialog's duplicate check comes before its rectangle is read, unlike an icon's.
                if (FindDialog(id) != nullptr)
                    return fail("dialog " + std::to_string(id) + " defined twice");
                current = DialogTemplate();
                current.id = id;
                if (!r.Rect(current.x, current.y, current.cx, current.cy, error) || !r.End(error))
                    return fail(error);
                // Width and height must be positive; the position may be zero or negative.
                if (current.cx <= 0 || current.cy <= 0)
                    return fail("dialog size must be positive");
                state = State::DialogHead;
            } else {
                return fail("unknown resource kind '" + kind + "'");
            }
            continue;
        }

        // Header statements may come in any order and repeat: a repeated STYLE or EXSTYLE appends
        // to its list, while a repeated CAPTION or FONT replaces the earlier value.
        if (state == State::DialogHead) {
            std::string key;
            if (!r.Identifier(key, error))
                return fail(error);
            if (key == "STYLE") {
                if (!r.Styles(current.styles, kKnownStyles, error) || !r.End(error))
                    return fail(error);
            } else if (key == "EXSTYLE") {
                if (!r.Styles(current.exStyles, kKnownExStyles, error) || !r.End(error))
                    return fail(error);
            } else if (key == "CAPTION") {
                if (!r.String(current.caption, error) || !r.End(error))
                    return fail(error);
            } else if (key == "FONT") {
                if (!r.Number(current.fontPoints, error) || !r.Comma(error) ||
                    !r.String(current.fontFace, error) || !r.End(error))
                    return fail(error);
                if (current.fontPoints <= 0)
                    return fail("font size must be positive");
            } else if (key == "BEGIN") {
                if (!r.End(error))
                    return fail(error);
                // BEGIN, with nothing after it, opens the control list.
                state = State::Controls;
            } else {
                return fail("unknown dialog statement '" + key + "'");
            }
            continue;
        }

        // Controls.
        if (first.kind == TokenKind::Identifier && first.text == "END") {
            // Consumes END itself, so End refuses anything after it; the result is ignored because
            // the first token is already known to be END.
            std::string word;
            r.Identifier(word, error);
            if (!r.End(error))
                return fail(error);
            // Moved out; the next DIALOG line resets current before it is used again.
            dialogs.push_back(std::move(current));
            state = State::Top;
            continue;
        }
        std::string keyword;
        if (!r.Identifier(keyword, error))
            return fail(error);
        if (keyword != "CONTROL")
            return fail("CONTROL or END expected, not '" + keyword + "'");
        ControlTemplate c;
        // A control reads CONTROL "text", id, CLASS, styles, x, y, cx, cy, as in CONTROL "OK",
        // IDOK, BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 50, 14.
        if (!r.String(c.text, error) || !r.Comma(error) || !r.Id(c.id, error) || !r.Comma(error) ||
            !r.Identifier(c.className, error) || !r.Comma(error))
            return fail(error);
        if (std::find(std::begin(kKnownClasses), std::end(kKnownClasses), c.className) ==
            std::end(kKnownClasses))
            return fail("unknown control class '" + c.className + "'");
        if (!r.Styles(c.styles, kKnownStyles, error) || !r.Comma(error) ||
            !r.Rect(c.x, c.y, c.cx, c.cy, error) || !r.End(error))
            return fail(error);
        // Unlike a dialog, a control may have zero width or height.
        if (c.cx < 0 || c.cy < 0)
            return fail("control size must not be negative");
        // Id -1 (IDC_STATIC) may repeat; any other id must be unique only within its own dialog,
        // so other dialogs may use it again.
        if (c.id != -1) {
            for (const ControlTemplate& other : current.controls) {
                if (other.id == c.id)
                    return fail("control id " + std::to_string(c.id) + " used twice");
            }
        }
        current.controls.push_back(std::move(c));
    }
    // Text that ends inside a dialog header or control list is an error, reported against the last
    // line counted.
    if (state != State::Top)
        return fail("dialog " + std::to_string(current.id) + " has no END");
    return true;
}

const DialogTemplate* ResourceScript::FindDialog(int id) const
{
    // Returns the first dialog with the id, or null; Parse relies on it to refuse a repeated
    // dialog id.
    for (const DialogTemplate& d : dialogs) {
        if (d.id == id)
            return &d;
    }
    return nullptr;
}

const IconResource* ResourceScript::FindIcon(int id) const
{
    // Returns the first icon with the id, or null; Parse relies on it to refuse a repeated icon
    // id.
    for (const IconResource& i : icons) {
        if (i.id == id)
            return &i;
    }
    return nullptr;
}

} // namespace platform::ui
