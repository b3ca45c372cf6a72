/*
 * Tests a named memory area that one side creates and writes and another maps read-only. The first
 * tests share bytes between two views of one name and check the owner and mode of the file behind
 * it. Others damage that file or its directory by mode, owner or link and expect an empty result
 * with a reason in why, not an exception. Removal is tested with views still open: they keep their
 * bytes but report that the name is gone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/Directories.h"
#include "platform/IpcFile.h"
#include "platform/SharedMapping.h"

using namespace platform;

namespace {

std::string ObjectPath(const char* name) { return IpcFilePath(name).string(); }

TEST(SharedMappingTest, WriterAndReaderSeeTheSameBytes) {
  auto writer = CSharedMapping::Create("MapShare", 200);
  ASSERT_TRUE(writer);
  // Six bytes, so the closing NUL is copied too and the reader can treat the view as a C string.
  std::memcpy(writer->WritableView().data(), "hello", 6);
  auto reader = CSharedMapping::OpenReadOnly("MapShare", 200);
  ASSERT_TRUE(reader);
  EXPECT_STREQ(reinterpret_cast<const char*>(reader->View().data()), "hello");
  // A read-only view offers an empty span for writing, so a caller has to check the size before it
  // copies.
  EXPECT_TRUE(reader->WritableView().empty());
  std::memcpy(writer->WritableView().data(), "later", 6);
  // The reader sees the second text without opening again, so both views show the same memory and
  // not a copy.
  EXPECT_STREQ(reinterpret_cast<const char*>(reader->View().data()), "later");
}

TEST(SharedMappingTest, ObjectIsPerUserWithMode0600) {
  auto writer = CSharedMapping::Create("MapMode", 100);
  ASSERT_TRUE(writer);
  struct stat st {};
  ASSERT_EQ(::stat(ObjectPath("MapMode").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST(SharedMappingTest, ReaderRefusesAbsentSmallOrOpenObjects) {
  std::string why;
  EXPECT_FALSE(CSharedMapping::OpenReadOnly("MapAbsent", 10, &why));
  auto writer = CSharedMapping::Create("MapSmall", 100);
  // The size is checked at open, because touching mapped pages beyond the end of a file raises
  // SIGBUS. A reader that asks for 6000 of 100 bytes is therefore turned away here.
  EXPECT_FALSE(CSharedMapping::OpenReadOnly("MapSmall", 6000, &why));
  EXPECT_NE(why.find("small"), std::string::npos);
  ASSERT_EQ(::chmod(ObjectPath("MapSmall").c_str(), 0644), 0);
  // 100 bytes would fit, so this refusal comes from the mode alone.
  EXPECT_FALSE(CSharedMapping::OpenReadOnly("MapSmall", 100, &why));
  EXPECT_NE(why.find("other users"), std::string::npos);
}

TEST(SharedMappingTest, ReaderRefusesAnObjectOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the object away";
  auto writer = CSharedMapping::Create("MapOwner", 100);
  ASSERT_EQ(::chown(ObjectPath("MapOwner").c_str(), 65534, 65534), 0);
  std::string why;
  EXPECT_FALSE(CSharedMapping::OpenReadOnly("MapOwner", 100, &why));
  EXPECT_NE(why.find("another user"), std::string::npos);
  // A writer does not take over a foreign area either, even though it runs as root here and could
  // open it.
  EXPECT_FALSE(CSharedMapping::Create("MapOwner", 100, &why));
}

TEST(SharedMappingTest, RemovedNameKeepsExistingViews) {
  auto writer = CSharedMapping::Create("MapRemove", 50);
  std::memcpy(writer->WritableView().data(), "kept", 5);
  auto reader = CSharedMapping::OpenReadOnly("MapRemove", 50);
  // Removes the name only. The pages live on as long as a view maps them, so the reader still
  // finds "kept" below.
  CSharedMapping::Remove("MapRemove");
  EXPECT_FALSE(CSharedMapping::OpenReadOnly("MapRemove", 50));
  EXPECT_STREQ(reinterpret_cast<const char*>(reader->View().data()), "kept");
  // Both views tell that the writer's name is gone; a new writer's area is another one.
  EXPECT_TRUE(reader->Removed());
  EXPECT_TRUE(writer->Removed());
  // The same name now leads to a new object. A view of the old one has to be opened again to see
  // what the new writer stores, and Removed is how its owner finds out.
  auto next = CSharedMapping::Create("MapRemove", 50);
  ASSERT_TRUE(next);
  EXPECT_FALSE(next->Removed());
  EXPECT_FALSE(CSharedMapping::OpenReadOnly("MapRemove", 50)->Removed());
}

TEST(SharedMappingTest, AreasLiveInThePrivateDirectoryAndRefuseLinksAndOpenFiles) {
  auto writer = CSharedMapping::Create("MapPrivate", 100);
  ASSERT_TRUE(writer);
  EXPECT_EQ(std::filesystem::path(ObjectPath("MapPrivate")).parent_path(), IpcDirectory());
  std::string why;
  // A writer does not take over a file that others may read or write.
  ASSERT_EQ(::chmod(ObjectPath("MapPrivate").c_str(), 0660), 0);
  EXPECT_FALSE(CSharedMapping::Create("MapPrivate", 100, &why));
  EXPECT_NE(why.find("other users"), std::string::npos);
  // Nor does anyone go through a link.
  auto target = IpcDirectory() / "target";
  std::filesystem::create_symlink(target, ObjectPath("MapLinked"));
  // The target does not exist, so a create that followed the link would make it; the check below
  // would find it.
  EXPECT_FALSE(CSharedMapping::Create("MapLinked", 100, &why));
  EXPECT_FALSE(CSharedMapping::OpenReadOnly("MapLinked", 100, &why));
  EXPECT_FALSE(std::filesystem::exists(target));
  // A directory opened to others holds nothing anyone maps.
  auto dir = IpcDirectory();
  ASSERT_EQ(::chmod(dir.c_str(), 0711), 0);
  // No area of this name was created, yet the reason names the directory: it is checked before the
  // area is looked for.
  EXPECT_FALSE(CSharedMapping::OpenReadOnly("MapShareOpen", 10, &why));
  EXPECT_NE(why.find("open to other users"), std::string::npos);
  // Put back so that later tests can use the directory.
  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
}

}  // namespace
