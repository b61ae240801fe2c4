// The shell's common item dialogs (IFileOpenDialog picking folders,
// IFileSaveDialog), with no owner window so that the program's window stays
// usable while one is open. They run on the window's thread, which has COM.
#include <windows.h>
#include <shobjidl.h>

#include "desktop/window.h"
#include "desktop/window_bridge.h"
#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

template <class T>
class ComPointer {
 public:
  ComPointer() = default;
  ~ComPointer() {
    if (p_ != nullptr) p_->Release();
  }
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  T* operator->() const { return p_; }
  T** out() { return &p_; }
  void** outVoid() { return reinterpret_cast<void**>(&p_); }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

Error dialogError(const char* step, HRESULT hr) {
  return Error::system(step, "file dialog", std::error_code(static_cast<int>(hr), std::system_category()));
}

// Shows the dialog and answers the chosen item's file-system path.
Result<std::string> showAndAnswer(IFileDialog* dialog) {
  const HRESULT shown = dialog->Show(nullptr);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return fail(dialogCancelled());
  if (FAILED(shown)) return fail(dialogError("Show", shown));
  ComPointer<IShellItem> item;
  if (HRESULT hr = dialog->GetResult(item.out()); FAILED(hr)) return fail(dialogError("GetResult", hr));
  PWSTR path = nullptr;
  if (HRESULT hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path); FAILED(hr)) {
    return fail(dialogError("GetDisplayName", hr));
  }
  std::string chosen = utf8FromWide(path);
  CoTaskMemFree(path);
  return chosen;
}

}  // namespace

// The dialogs' buttons are the system's own, in the user's Windows language.
Result<std::string> showFolderChooser(const std::string& title, const std::string& startFolder, Language) {
  ComPointer<IFileOpenDialog> dialog;
  if (HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                    dialog.outVoid());
      FAILED(hr)) {
    return fail(dialogError("CoCreateInstance", hr));
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  dialog->SetTitle(wideFromUtf8(title).c_str());
  if (!startFolder.empty()) {
    ComPointer<IShellItem> start;
    // A start folder that no longer exists leaves the dialog at its default.
    if (SUCCEEDED(SHCreateItemFromParsingName(wideFromUtf8(startFolder).c_str(), nullptr, IID_IShellItem,
                                              start.outVoid()))) {
      dialog->SetFolder(start.get());
    }
  }
  return showAndAnswer(dialog.get());
}

Result<std::string> showSaveDialog(const std::string& title, const std::string& suggestedName,
                                   const std::string& typeName, const std::string& extension, Language) {
  ComPointer<IFileSaveDialog> dialog;
  if (HRESULT hr = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                    dialog.outVoid());
      FAILED(hr)) {
    return fail(dialogError("CoCreateInstance", hr));
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
  dialog->SetTitle(wideFromUtf8(title).c_str());
  dialog->SetFileName(wideFromUtf8(suggestedName).c_str());
  const std::wstring name = wideFromUtf8(typeName);
  const std::wstring pattern = L"*." + wideFromUtf8(extension);
  if (!extension.empty()) {
    const COMDLG_FILTERSPEC types[] = {{name.c_str(), pattern.c_str()}};
    dialog->SetFileTypes(1, types);
    dialog->SetDefaultExtension(wideFromUtf8(extension).c_str());
  }
  return showAndAnswer(dialog.get());
}

}  // namespace kestrum
