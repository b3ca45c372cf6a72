// Named shared-memory areas (the Windows file mappings of the exchange areas): files of mode
// 0600 in the user's private IpcDirectory(), mapped shared. The writer creates them; a reader
// maps them read-only after checking that the file belongs to the current user, is open to
// nobody else and is large enough.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class CSharedMapping {
 public:
  // Creates the area (or opens the one a previous writer left), sized and mapped read/write.
  // Returns null and sets why when it cannot.
  static std::unique_ptr<CSharedMapping> Create(std::string_view name, std::size_t size,
                                                std::string* why = nullptr);
  // Maps an existing area read-only. Null when it is absent, belongs to another user, is
  // writable by others, or is smaller than size.
  static std::unique_ptr<CSharedMapping> OpenReadOnly(std::string_view name, std::size_t size,
                                                      std::string* why = nullptr);
  // Removes the name; processes that mapped the area keep their view.
  static void Remove(std::string_view name);
  // True once the name of this area was removed: its writer is gone, and a new writer's area
  // would be another one.
  bool Removed() const;

  ~CSharedMapping();
  CSharedMapping(const CSharedMapping&) = delete;
  CSharedMapping& operator=(const CSharedMapping&) = delete;

  std::span<const std::byte> View() const { return {static_cast<const std::byte*>(data_), size_}; }
  // Empty for a read-only mapping.
  std::span<std::byte> WritableView() {
    return writable_ ? std::span<std::byte>(static_cast<std::byte*>(data_), size_) : std::span<std::byte>();
  }
  std::size_t Size() const { return size_; }

 private:
  CSharedMapping(void* data, std::size_t size, bool writable, int fd)
      : data_(data), size_(size), writable_(writable), fd_(fd) {}

  void* data_;
  std::size_t size_;
  bool writable_;
  int fd_;  // kept open to tell whether the name still stands for this area
};

}  // namespace platform
