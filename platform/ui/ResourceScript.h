// The program's resources as data: the dialog templates (every control with
// its caption, id, class, styles and position in dialog units) and the icon
// files, read from a small resource script kept in res/. Texts in the script
// are UTF-8. No toolkit here: the parser is plain C++ so it can be tested
// alone.
//
// Script form (one statement per line; // starts a comment):
//   128 ICON "skarrow.png"
//   102 DIALOG 0, 0, 355, 214
//   STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
//   EXSTYLE WS_EX_APPWINDOW
//   CAPTION "Tolm"
//   FONT 8, "MS Shell Dlg"
//   BEGIN
//       CONTROL "caption", id, CLASS, STYLE | STYLE, x, y, width, height
//   END
// id is a number, IDOK, IDCANCEL or IDC_STATIC; CLASS is BUTTON, EDIT,
// STATIC, LISTBOX or PROGRESS; a style list may be 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct ControlTemplate {
    std::string text; // UTF-8
    int id = -1;
    std::string className;
    std::vector<std::string> styles;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    bool Has(std::string_view style) const;
};

struct DialogTemplate {
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::vector<std::string> styles;
    std::vector<std::string> exStyles;
    std::string caption; // UTF-8
    int fontPoints = 8;
    std::string fontFace;
    std::vector<ControlTemplate> controls; // template order = tab order
    bool Has(std::string_view style) const;
};

struct IconResource {
    int id = 0;
    std::string file;
};

class ResourceScript {
public:
    // Parses a whole script. On failure returns false and says where and why
    // in *error ("line N: ..."); the object then holds what came before.
    bool Parse(std::string_view text, std::string* error);

    const DialogTemplate* FindDialog(int id) const;
    const IconResource* FindIcon(int id) const;

    std::vector<DialogTemplate> dialogs;
    std::vector<IconResource> icons;
};

} // namespace platform::ui
