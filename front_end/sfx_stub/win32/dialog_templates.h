// Looking up the stub's own dialog templates: a template that is missing
// skips its step.
#pragma once

#include <windows.h>

namespace sfx::win32 {

inline HINSTANCE ownModule() { return GetModuleHandleA(nullptr); }

inline bool hasDialogTemplate(const char* name) {
    return FindResourceA(ownModule(), name, reinterpret_cast<LPCSTR>(RT_DIALOG)) != nullptr;
}

// The result of DialogBoxParamA for Cancel.
inline constexpr INT_PTR kDialogCancelled = 0;
inline constexpr INT_PTR kDialogAccepted = 1;

}  // namespace sfx::win32
