// Inside libdvui: the process-wide state of the layer (the windows it owns, the stack of open
// modal dialogs, the cursor) and the choice of backend.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/Window.h"

namespace ui::detail {

enum class WindowKind { Dialog, Control, Desktop };

struct Layer {
  std::unordered_map<const void*, WindowKind> windows;
  std::vector<Dialog*> open;  // modal dialogs, innermost last
  std::function<void(HWND)> shownHook;
  std::uintptr_t cursor = IDC_ARROW;
  Backend* qt = nullptr;  // the loaded Qt backend, once loaded
};

// The layer's state. Every call of the layer holds LayerLock for its length (dialogs are modal,
// so a second thread's dialog waits until the first one ends).
Layer& TheLayer();
std::unique_lock<std::recursive_mutex> LayerLock();

void RegisterWindow(const void* window, WindowKind kind);
void UnregisterWindow(const void* window);
Dialog* AsDialog(HWND window);
Control* AsControl(HWND window);
bool IsDesktop(HWND window);

// The backend that plays the user now: the active script, else the Qt backend when a display is
// present; null when no window can be shown.
Backend* ChooseBackend();
// The scripted backend when a script (in-process or DVODBC_UI_SCRIPT) is active, else null.
Backend* ScriptBackend();
// The Qt backend when a display is present and the plugin loads; loaded on first use.
Backend* QtBackend(bool load);
bool DisplayPresent();

// Recorded by the active script, when there is one.
void RecordHelpCall(Dialog* owner, HWND ownerHandle, const std::string& file, UINT command,
                    ULONG_PTR data);
void RecordCursor(std::uintptr_t cursorId);

// The desktop the scripted backend pretends to have.
inline constexpr RECT kScriptedDesktop{0, 0, 1280, 1024};
// The dialog base units (average character width and height in pixels) of the scripted backend.
inline constexpr int kScriptedBaseX = 6;
inline constexpr int kScriptedBaseY = 13;

}  // namespace ui::detail
