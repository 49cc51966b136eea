// windows.h as the platform's files include it. Its GetTickCount has the name and the
// parameters of the platform's own, so it is declared under another name.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define GetTickCount WindowsGetTickCount
#include <windows.h>
#undef GetTickCount
