// The tests' transfer library (FakeTransferLibrary.cpp) as a test drives it: the same library
// that the code under test loaded by name, reached by its path, with the records it serves and
// the requests it noted. Its "EBCDIC" is ANSI with the high bit of each byte flipped.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class CFakeTransfer {
 public:
  explicit CFakeTransfer(const std::filesystem::path& path) {
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error("no test transfer library at " + path.string());
    reset_ = Bind<void()>("FakeTransfer_Reset");
    setOpenResult_ = Bind<void(std::uint16_t)>("FakeTransfer_SetOpenResult");
    addRecord_ = Bind<void(const char*, std::uint16_t, const std::uint16_t*, int)>("FakeTransfer_AddRecord");
    callCount_ = Bind<int()>("FakeTransfer_CallCount");
    call_ = Bind<const char*(int)>("FakeTransfer_Call");
    isOpen_ = Bind<int()>("FakeTransfer_IsOpen");
    setOpenResultAt_ = Bind<void(int, std::uint16_t)>("FakeTransfer_SetOpenResultAt");
    addField_ = Bind<void(const char*, std::uint16_t)>("FakeTransfer_AddField");
    failRecordFetches_ = Bind<void(int, std::uint16_t)>("FakeTransfer_FailRecordFetches");
    setMessage_ = Bind<void(const char*)>("FakeTransfer_SetMessage");
    reset_();
  }
  ~CFakeTransfer() { ::dlclose(handle_); }
  CFakeTransfer(const CFakeTransfer&) = delete;
  CFakeTransfer& operator=(const CFakeTransfer&) = delete;

  // The library's host encoding: every byte with its high bit flipped.
  static std::string Host(std::string_view ansi) {
    std::string bytes(ansi);
    for (char& c : bytes) c = static_cast<char>(c ^ 0x80);
    return bytes;
  }
  void AddText(std::string_view ansi) { AddBytes(Host(ansi)); }
  void AddBytes(const std::string& bytes, std::vector<std::uint16_t> lengths = {}) {
    addRecord_(bytes.data(), static_cast<std::uint16_t>(bytes.size()), lengths.data(),
               static_cast<int>(lengths.size()));
  }
  // Forgets the records, results and requests of earlier tests.
  void Reset() { reset_(); }
  void SetOpenResult(std::uint16_t rc) { setOpenResult_(rc); }
  // The result of the n-th code-1 request (0 first).
  void SetOpenResultAt(int n, std::uint16_t rc) { setOpenResultAt_(n, rc); }
  // A field description for code 2, its bytes as they are.
  void AddField(const std::string& bytes) { addField_(bytes.data(), static_cast<std::uint16_t>(bytes.size())); }
  void FailRecordFetches(int count, std::uint16_t rc) { failRecordFetches_(count, rc); }
  // The message of code 8.
  void SetMessage(const std::string& text) { setMessage_(text.c_str()); }
  // Every request as "code|kind|alias|server|user|password|text|code page|buffer|handle".
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (int i = 0; i < callCount_(); ++i) calls.emplace_back(call_(i));
    return calls;
  }
  bool IsOpen() const { return isOpen_() != 0; }

 private:
  template <class F>
  F* Bind(const char* name) {
    auto* f = reinterpret_cast<F*>(::dlsym(handle_, name));
    if (!f) throw std::runtime_error(std::string("the test transfer library lacks ") + name);
    return f;
  }
  void* handle_;
  void (*reset_)();
  void (*setOpenResult_)(std::uint16_t);
  void (*addRecord_)(const char*, std::uint16_t, const std::uint16_t*, int);
  int (*callCount_)();
  const char* (*call_)(int);
  int (*isOpen_)();
  void (*setOpenResultAt_)(int, std::uint16_t);
  void (*addField_)(const char*, std::uint16_t);
  void (*failRecordFetches_)(int, std::uint16_t);
  void (*setMessage_)(const char*);
};
