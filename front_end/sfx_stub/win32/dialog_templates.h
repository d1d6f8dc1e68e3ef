// Looking up the stub's own dialog templates: a template that is missing
// skips its step.
#pragma once

#include <windows.h>

#include "engine/exceptions.h"

namespace sfx::win32 {

inline HINSTANCE ownModule() { return GetModuleHandleA(nullptr); }

inline bool hasDialogTemplate(const char* name) {
    return FindResourceA(ownModule(), name, reinterpret_cast<LPCSTR>(RT_DIALOG)) != nullptr;
}

// The result of DialogBoxParamA for Cancel.
inline constexpr INT_PTR kDialogCancelled = 0;
inline constexpr INT_PTR kDialogAccepted = 1;

// Runs the modal dialog of the template name, when the stub carries it.
// Cancel abandons the run; a dialog that cannot be shown (-1) lets it go on.
inline void askModal(const char* name, DLGPROC procedure) {
    if (!hasDialogTemplate(name)) return;
    if (DialogBoxParamA(ownModule(), name, nullptr, procedure, 0) == kDialogCancelled)
        throw vellox5::exception::Evacuation("");
}

}  // namespace sfx::win32
