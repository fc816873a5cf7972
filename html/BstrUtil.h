// Small BSTR helpers of the page processors. BSTRs are UTF-16; the ANSI
// forms are GBK (GB18030).
#pragma once

#include "platform/text/Bstr.h"
#include "platform/text/CString.h"

// 0 when the ANSI form of text equals other byte for byte (case-sensitive);
// -1 or 1 otherwise; -1 for a null text.
int BstrCompare(BSTR text, const char* other);
// atoi of the ANSI form; 0 for null.
int BstrToInt(BSTR text);
// The ANSI form; empty for null.
CString BstrToCString(BSTR text);
// Writes the ANSI form (at most 2047 bytes) and a line end to the debugger
// output.
void DebugPrintBstr(BSTR text);
