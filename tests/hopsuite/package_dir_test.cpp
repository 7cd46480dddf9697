// Writing into a setter's folder: new files only, atomic, a manifest of what
// hopsuite wrote, the next free test number in the folder's own naming.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <filesystem>

#include "hopsuite/cli/commands.hpp"
#include "hopsuite/package/naming.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;
namespace folder = hopsuite::folder;
using hopsuite::folder::OwnedFolder;
using hopsuite::package::TestNaming;
using hopsuite::Trouble;

std::vector<std::string> listing(const TempDir& dir) { return hopsuite::folder::folder_names(dir.path().string()); }

// The names these tests write: NN.in.
bool writes_tests(const std::string& name) { return name.size() == 5 && name.ends_with(".in"); }

TEST(WriteNewFile, WritesOnceAndNeverReplacesAnything) {
  TempDir dir;
  const std::string d = dir.path().string();
  hopsuite::folder::write_new_file(d, "01.in", "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(slurp(dir / "01.in"), "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(fs::status(dir / "01.in").permissions() & fs::perms::owner_read, fs::perms::owner_read);

  // An existing file, a link (even a dangling one) and a folder all keep their place.
  spit(dir / "target", "theirs");
  fs::create_symlink(dir / "target", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_directory(dir / "sub");
  for (const char* name : {"01.in", "link", "dangling", "sub"}) {
    SCOPED_TRACE(name);
    try {
      hopsuite::folder::write_new_file(d, name, "new bytes");
      ADD_FAILURE() << "replaced " << name;
    } catch (const Trouble& t) {
      EXPECT_NE(std::string(t.what()).find("already exists"), std::string::npos) << t.what();
    }
  }
  EXPECT_EQ(slurp(dir / "01.in"), "3 2 2\n1 2 5\n2 3 7\n");
  EXPECT_EQ(slurp(dir / "target"), "theirs");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // No temporary file is left behind.
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"01.in", "dangling", "link", "sub", "target"}));

  for (const char* bad : {"", ".", "..", "a/b"}) {
    EXPECT_THROW(hopsuite::folder::write_new_file(d, bad, "x"), Trouble) << bad;
  }
  EXPECT_THROW(hopsuite::folder::write_new_file(dir / "missing", "01.in", "x"), Trouble);
}

TEST(WriteNewFile, ReplaceFileSwapsTheWholeFile) {
  TempDir dir;
  hopsuite::folder::write_new_file(dir.path().string(), "a", std::string(100000, 'x'));
  hopsuite::folder::replace_file(dir.path().string(), "a", "short");
  EXPECT_EQ(slurp(dir / "a"), "short");
  EXPECT_EQ(listing(dir), std::vector<std::string>{"a"});
}

TEST(Sha256, MatchesTheStandardVectorsAndSha256sum) {
  EXPECT_EQ(hopsuite::folder::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hopsuite::folder::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hopsuite::folder::sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // Every length around the padding boundaries, against the system's tool.
  TempDir dir;
  for (const std::size_t size : {1, 55, 56, 63, 64, 65, 119, 120, 128, 1000}) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) & 0xff));
    spit(dir / "f", bytes);
    const RunResult r = run_process("/usr/bin/sha256sum", {dir / "f"}, "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 64), hopsuite::folder::sha256_hex(bytes)) << size;
  }
}

TEST(Naming, FollowsTheFolderAndTakesTheNextFreeNumber) {
  struct Row {
    std::vector<std::string> names;
    std::string input, answer;  // the next free test's names
  };
  const std::vector<Row> rows = {
      {{}, "01.in", "01.ans"},
      {{"notes.txt", "gen.py"}, "01.in", "01.ans"},
      {{"01.in", "01.ans", "02.in", "02.ans"}, "03.in", "03.ans"},
      {{"1.in", "1.ans", "2.in", "10.in"}, "11.in", "11.ans"},
      {{"001.in", "001.out", "002.in", "002.out"}, "003.in", "003.out"},
      {{"test1.in", "test2.in", "test2.out", "01.in"}, "test3.in", "test3.out"},
      // A name taken by anything (here an answer without its input) is passed over.
      {{"01.in", "01.ans", "03.ans"}, "04.in", "04.ans"},
      {{"01.in", "02.in", "02.ans", "7.in"}, "08.in", "08.ans"},
      {{"09.in", "09.ans"}, "10.in", "10.ans"},
      {{"sample.in", "x.ans"}, "01.in", "01.ans"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.names));
    const TestNaming naming = hopsuite::package::naming_of(row.names);
    const std::uint64_t n = hopsuite::package::next_free_number(row.names, naming);
    EXPECT_EQ(naming.input_name(n), row.input);
    EXPECT_EQ(naming.answer_name(n), row.answer);
  }
  TempDir dir;
  for (const char* name : {"a01.in", "a01.ans", "a02.in", "notes.txt"}) spit(dir / name, "");
  const hopsuite::package::FreeTest t = hopsuite::package::next_free_test(dir.path().string());
  EXPECT_EQ(t.input_name(), "a03.in");
  EXPECT_EQ(t.answer_name(), "a03.ans");
}

TEST(Manifest, RoundTripsAndRejectsWhatItDidNotWrite) {
  rc::check([](const std::vector<std::string>& contents) {
    hopsuite::folder::Manifest m;
    for (std::size_t i = 0; i < contents.size(); ++i) {
      std::string name = std::to_string(i % 3);  // a name listed up to three times
      name += ".in";
      m.emplace(name, hopsuite::folder::sha256_hex(contents[i]));
    }
    RC_ASSERT(hopsuite::folder::parse_manifest(hopsuite::folder::render_manifest(m)) == m);
  });
  const std::string sum = hopsuite::folder::sha256_hex("x");
  const std::string head = std::string(hopsuite::folder::kManifestMarker) + "\n";
  EXPECT_TRUE(hopsuite::folder::parse_manifest(head + sum + "  name with blanks.in\n"));
  EXPECT_TRUE(hopsuite::folder::parse_manifest(head + sum + "  data/secret/01.in\n"));
  for (const std::string& bad : std::vector<std::string>{"", "# hopsuite manifest 2\n", sum + "  01.in\n",
                                 head + sum + "  01.in", head + sum + " 01.in\n", head + sum + "  \n",
                                 head + sum.substr(1) + "x  01.in\n", head + "Z" + sum.substr(1) + "  01.in\n",
                                 head + sum + "  ../01.in\n", head + sum + "  /01.in\n", head + sum + "  data//01.in\n",
                                 head + sum + "  data/../01.in\n", head + sum + "  data/./01.in\n",
                                 head + sum + "  data/\n"}) {
    EXPECT_FALSE(hopsuite::folder::parse_manifest(bad)) << bad;
  }
}

TEST(OwnedFolder, ReplacesOnlyWhatItWroteAndStillHolds) {
  TempDir root;
  const std::string d = root / "tests";
  {
    folder::OwnedFolder fresh(d, writes_tests);
    EXPECT_FALSE(fresh.exists());
    fresh.write({{"01.in", "a"}, {"02.in", "b"}, {"03.in", "c"}});
  }
  EXPECT_EQ(slurp(root / "tests/hopsuite-manifest.txt"),
            std::string(hopsuite::folder::kManifestMarker) + "\n" + hopsuite::folder::sha256_hex("a") + "  01.in\n" +
                hopsuite::folder::sha256_hex("b") + "  02.in\n" + hopsuite::folder::sha256_hex("c") + "  03.in\n");
  spit(root / "tests/02.in", "edited by the setter");
  spit(root / "tests/notes.txt", "mine");
  folder::OwnedFolder again(d, writes_tests);
  EXPECT_TRUE(again.is_ours("01.in"));
  EXPECT_FALSE(again.is_ours("02.in"));
  EXPECT_FALSE(again.may_write("02.in"));
  EXPECT_TRUE(again.may_write("04.in"));
  EXPECT_EQ(again.foreign(), (std::vector<std::string>{"02.in (changed since hopsuite wrote it)", "notes.txt"}));
  EXPECT_THROW(again.write({{"02.in", "x"}}), Trouble);
  EXPECT_EQ(slurp(root / "tests/02.in"), "edited by the setter");

  // 01.in replaced, 03.in (ours, unchanged, not written again) removed, the rest untouched.
  const hopsuite::folder::FolderChanges changes = again.write({{"01.in", "A"}, {"04.in", "D"}});
  EXPECT_EQ(changes.replaced, std::vector<std::string>{"01.in"});
  EXPECT_EQ(changes.removed, std::vector<std::string>{"03.in"});
  EXPECT_EQ(hopsuite::folder::folder_names(d),
            (std::vector<std::string>{"01.in", "02.in", "04.in", "hopsuite-manifest.txt", "notes.txt"}));
  EXPECT_EQ(slurp(root / "tests/01.in"), "A");
  EXPECT_EQ(slurp(root / "tests/02.in"), "edited by the setter");
  EXPECT_EQ(slurp(root / "tests/notes.txt"), "mine");
  EXPECT_EQ(slurp(root / "tests/hopsuite-manifest.txt"), std::string(hopsuite::folder::kManifestMarker) + "\n" +
                                                             hopsuite::folder::sha256_hex("A") + "  01.in\n" +
                                                             hopsuite::folder::sha256_hex("D") + "  04.in\n");

  // A link under a listed name is never ours, whatever it points to.
  spit(root / "elsewhere", "D");
  fs::remove(root / "tests/04.in");
  fs::create_symlink(root / "elsewhere", root / "tests/04.in");
  EXPECT_FALSE(folder::OwnedFolder(d, writes_tests).is_ours("04.in"));

  // A manifest hopsuite did not write makes the folder unusable, not ignorable.
  spit(root / "tests/hopsuite-manifest.txt", "my own notes\n");
  EXPECT_THROW((folder::OwnedFolder{d, writes_tests}), Trouble);
  spit(root / "plain", "x");
  EXPECT_THROW((folder::OwnedFolder{root / "plain", writes_tests}), Trouble);
}

// The setter edits a file of ours after the folder was read and before
// the write reaches it: the checksum taken at that moment keeps it.
TEST(OwnedFolder, AFileEditedAfterTheFolderWasReadIsNeitherReplacedNorRemoved) {
  struct Row {
    std::string edited;                                        // edited between reading and writing
    std::vector<std::pair<std::string, std::string>> files;    // what the write asks for
    std::string already;                                       // what the refusal says was done before
  };
  const std::vector<Row> rows = {
      {"02.in", {{"01.in", "a"}, {"03.in", "c"}}, ""},                                  // 02.in is to go
      {"01.in", {{"01.in", "A"}, {"02.in", "b"}, {"03.in", "c"}}, ""},                  // 01.in is to be replaced
      {"01.in", {{"01.in", "a"}, {"02.in", "b"}, {"03.in", "c"}}, ""},                  // the same bytes again
      {"03.in", {{"02.in", "B"}, {"03.in", "C"}}, " (before that, hopsuite replaced \"02.in\")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edited + " " + ::testing::PrintToString(row.files));
    TempDir dir;
    const std::string d = dir.path().string();
    folder::OwnedFolder(d, writes_tests).write({{"01.in", "a"}, {"02.in", "b"}, {"03.in", "c"}});
    folder::OwnedFolder folder(d, writes_tests);
    ASSERT_TRUE(folder.is_ours(row.edited));
    spit(dir / row.edited, "the setter's own");
    try {
      folder.write(row.files);
      ADD_FAILURE() << "wrote over " << row.edited;
    } catch (const Trouble& t) {
      EXPECT_EQ(std::string(t.what()),
                dir / row.edited + " changed while hopsuite was writing; it is left alone" + row.already);
    }
    EXPECT_EQ(slurp(dir / row.edited), "the setter's own");
    // The record never claims it: the next run sees a file that is no longer ours.
    folder::OwnedFolder next(d, writes_tests);
    EXPECT_FALSE(next.is_ours(row.edited));
    EXPECT_FALSE(next.may_write(row.edited));
  }
}

// The manifest decides what hopsuite may replace or remove, so it may name
// only what the command writes, and it is read only so far.
TEST(OwnedFolder, RefusesAManifestListingANameTheCommandNeverWrites) {
  TempDir dir;
  const std::string d = dir.path().string();
  spit(dir / "solution.cpp", "int main() {}\n");
  spit(dir / "hopsuite-manifest.txt", std::string(hopsuite::folder::kManifestMarker) + "\n" +
                                          hopsuite::folder::sha256_hex("int main() {}\n") + "  solution.cpp\n");
  try {
    folder::OwnedFolder{d, writes_tests};
    ADD_FAILURE() << "took solution.cpp for its own";
  } catch (const Trouble& t) {
    EXPECT_EQ(std::string(t.what()).rfind(dir / "hopsuite-manifest.txt" + " lists \"solution.cpp\", a file hopsuite "
                                          "never writes there", 0), 0u) << t.what();
  }
  // A name it does write is taken as before.
  spit(dir / "hopsuite-manifest.txt", std::string(hopsuite::folder::kManifestMarker) + "\n" +
                                          hopsuite::folder::sha256_hex("int main() {}\n") + "  01.in\n");
  spit(dir / "01.in", "int main() {}\n");
  EXPECT_TRUE(folder::OwnedFolder(d, writes_tests).is_ours("01.in"));
  EXPECT_EQ(slurp(dir / "solution.cpp"), "int main() {}\n");
}

}  // namespace
}  // namespace hop::test
