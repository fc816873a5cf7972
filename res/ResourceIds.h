// The numbers of the dialogs, their controls and the icon in dialogs.rc,
// named once for the dialogs that use them and for the tests that drive
// them. dialogs.rc itself holds the numbers (its reader knows no names); a
// test checks that every number here is the control it names there.
#pragma once

#include "platform/kernel/WinTypes.h"

// The program's icon.
constexpr UINT IDR_MAINFRAME = 128;

// The main window.
constexpr int IDD_MAIN = 102;
constexpr int IDC_URL = 1000;         // edit: the address of a new task
constexpr int IDC_STATUS_LIST = 1002; // colour list box: status lines
constexpr int IDC_PROGRESS = 1010;
constexpr int IDC_STATUS_TEXT = 1011; // static: what the crawl is doing
constexpr int IDC_OPEN_FOLDER = 1013;
constexpr int IDC_ADD_TASK = 1014;
constexpr int IDC_TASK_LIST = 1015; // colour list box: task addresses
constexpr int IDC_OPTIONS = 1016;
constexpr int IDC_CLEAR_TASKS = 3;
// IDOK is the start / stop button, IDCANCEL closes.

// The options dialog.
constexpr int IDD_OPTIONS = 129;
constexpr int IDC_SAVE_DIR = 1001;
constexpr int IDC_ONLY_LZ = 1003;
constexpr int IDC_ONLY_TEXT = 1004;
constexpr int IDC_DW_IMAGE = 1006;
constexpr int IDC_MIN_TEXT = 1007;
constexpr int IDC_LOCAL_STYLE = 1008;
constexpr int IDC_BROWSE = 1012;
constexpr int IDC_SAVE_DEFAULT = 1017;
constexpr int IDC_CREATE_DIR = 1018;
constexpr int IDC_SKIP_WITHOUT_LZ = 1019;
constexpr int IDC_WORDS_FILTER = 1020;
constexpr int IDC_MIN_TEXT_BEFORE = 1021; // static before the number
constexpr int IDC_MIN_TEXT_AFTER = 1022;  // static after the number
constexpr int IDC_CONTINUE_SAVED = 1023;
constexpr int IDC_EPUB = 1024;
