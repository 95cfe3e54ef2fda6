/*
 * Checks the file layer against real files that each test lays out in a private home and data
 * folder. A test writes loose files, archives or gzip data, opens them by name and compares the
 * bytes that come back. A name starting with "@" is looked up in the home folder, then the data
 * folder, then the archives there, while other names are real paths. A refused or absent file
 * shows as a null stream, which read_name turns into a marker text. Later tests cover writing,
 * replacing through a temporary file, name checks, links, listing and the digest test at startup.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fs.h"
#include "core/rmd160.h"
#include "tests/common/temp_home.h"

namespace {

// A ".saf" archive: "<size> <name>" lines, "-", then the members back to back.
std::string archive(const std::vector<std::pair<std::string, std::string>> &members) {
  // The size is that of the stored bytes, so a gzip member is entered with its packed length.
  // Nothing separates the bodies: after members of 4 and 6 bytes the third starts 10 bytes past
  // the "-" line.
  std::string header, body;
  for (auto &[name, bytes] : members) {
    header += std::to_string(bytes.size()) + " " + name + "\n";
    body += bytes;
  }
  return header + "-\n" + body;
}

std::string read_all(FileStream *s) {
  std::string out;
  // The result stays an int until it is tested, because a 0xff byte narrowed to a signed char
  // would look like the -1 that ends the stream.
  for (int c; (c = fs_getc(s)) >= 0;) out += (char)c;
  return out;
}

std::string read_name(const char *name) {
  FileStream *s = fs_open(name, "rb");
  // The marker keeps a name that does not open apart from an empty file, which reads as "".
  if (!s) return "<missing>";
  std::string out = read_all(s);
  fs_close(s);
  return out;
}

std::string digest_hex(const std::string &bytes) {
  Rmd160Context context;
  rmd160_init(&context);
  rmd160_update(&context, bytes.data(), (int)bytes.size());
  rmd160_final(&context);
  char hex[41];
  // Each call writes two digits and a NUL that the next call overwrites. The last one starts at 38
  // and puts its NUL at 40, the end of the buffer.
  for (int i = 0; i < 20; i++) snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
  return hex;
}

class FileLayer : public TempHome {};

}  // namespace

TEST_F(FileLayer, SearchFoldersAreHomeThenData) {
  EXPECT_EQ(std::string(fs_data_folder(0)), home_dir());
  EXPECT_EQ(std::string(fs_data_folder(1)), data_dir());
  EXPECT_EQ(fs_data_folder(2), nullptr);
}

TEST_F(FileLayer, HomeOverlaysDataWhichOverlaysArchives) {
  // Each file exists in one layer fewer than the one before, so every read shows which layer wins
  // among those that have the name.
  write_file(data_dir() + "a.saf",
             archive({{"tracks/all.txt", "archive"}, {"tracks/two.txt", "archive"}, {"tracks/one.txt", "archive"}}));
  write_file(data_dir() + "tracks/all.txt", "data");
  write_file(home_dir() + "tracks/all.txt", "home");
  write_file(data_dir() + "tracks/two.txt", "data");
  EXPECT_EQ(read_name("@tracks/all.txt"), "home");
  EXPECT_EQ(read_name("@tracks/two.txt"), "data");
  EXPECT_EQ(read_name("@tracks/one.txt"), "archive");
  EXPECT_EQ(read_name("@TRACKS/ONE.TXT"), "archive") << "the index ignores case";
  EXPECT_EQ(read_name("@nowhere.txt"), "<missing>");
}

TEST_F(FileLayer, ArchivesYieldToThoseWhoseNamesSortFirst) {
  write_file(data_dir() + "zzzz.saf", archive({{"shared.txt", "from zzzz"}}));
  write_file(data_dir() + "mods.saf", archive({{"shared.txt", "from mods"}}));
  write_file(data_dir() + "base.saf", archive({{"other.txt", "other"}}));
  // base.saf sorts before both others but lacks this name, so the search has to go on to mods.saf,
  // which then hides zzzz.saf.
  EXPECT_EQ(read_name("@shared.txt"), "from mods");
  EXPECT_EQ(read_name("@other.txt"), "other");
}

TEST_F(FileLayer, GzipMembersOpenByPlainAndOtherCaseNames) {
  std::string text(50000, '\0');
  // The letters vary with the position (0 gives 'a', 1 gives 'f', 7 gives 'k'), so lost or shifted
  // bytes show up. The members on both sides would show a read that starts early or runs over.
  for (size_t i = 0; i < text.size(); i++) text[i] = (char)('a' + (i * 31 + i / 7) % 26);
  write_file(
      data_dir() + "pack.saf",
      archive({{"first.bin", "AAAA"}, {"Track/Terrain.HF.gz", gzip_bytes(text, "terrain.hf")}, {"last.bin", "ZZZZ"}}));
  for (const char *name : {"@Track/Terrain.HF", "@track/terrain.hf", "@TRACK/TERRAIN.HF"}) {
    EXPECT_EQ(read_name(name), text) << name;
  }
  // The member itself, by its own name, is the raw compressed bytes.
  EXPECT_EQ(read_name("@track/terrain.hf.gz").substr(0, 2), std::string("\x1f\x8b"));
}

TEST_F(FileLayer, ReadsStopAtTheMembersEnd) {
  std::string packed = gzip_bytes("compressed member");
  write_file(data_dir() + "pack.saf",
             archive({{"one.txt", "first member"}, {"two.txt.gz", packed}, {"three.txt", "third"}}));
  FileStream *s = fs_open("@one.txt", "rb");
  ASSERT_NE(s, nullptr);
  char buffer[64];
  // The call asks for 64 bytes but the member has 12, so a longer count would mean that bytes of
  // the next member came along.
  EXPECT_EQ(fs_read(s, buffer, sizeof buffer), 12);
  EXPECT_EQ(fs_getc(s), -1);
  EXPECT_EQ(fs_peekc(s), -1);
  fs_close(s);

  s = fs_open("@two.txt", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(read_all(s), "compressed member");
  EXPECT_EQ(fs_getc(s), -1);
  fs_close(s);
  // This member is found only if the packed length, not the inflated one, was added up to reach
  // it.
  EXPECT_EQ(read_name("@three.txt"), "third");
}

TEST_F(FileLayer, LinesAndPushback) {
  write_file(data_dir() + "lines.txt", "first line\nsecond\nlast");
  FileStream *s = fs_open("@lines.txt", "r");
  ASSERT_NE(s, nullptr);
  char line[64];
  // Peeking must not consume the character: the 'f' is still there at the start of the first line.
  EXPECT_EQ(fs_peekc(s), 'f');
  ASSERT_NE(fs_gets(s, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "first line\n");
  // A size of 4 leaves room for three characters and the NUL. The rest of the line stays in the
  // stream for the next call.
  ASSERT_NE(fs_gets(s, line, 4), nullptr);
  EXPECT_STREQ(line, "sec");
  ASSERT_NE(fs_gets(s, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "ond\n");
  ASSERT_NE(fs_gets(s, line, sizeof line), nullptr);
  // A last line without a line feed still counts as a line; null comes only once nothing is left.
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(fs_gets(s, line, sizeof line), nullptr);
  fs_close(s);
}

TEST_F(FileLayer, BadArchiveHeadersHideTheWholeArchive) {
  // Each header breaks in its own way, and one bad line drops the entries before it too:
  // not_a_number.saf has a sound line for a.txt, yet a.txt must stay missing. The size in
  // huge_size.saf is beyond a 32-bit int as well as beyond the file.
  const std::pair<const char *, std::string> bad[] = {
      {"no_dash.saf", "5 a.txt\nhello"},      {"not_a_number.saf", "5 a.txt\nfive b.txt\n-\nhelloworld"},
      {"negative.saf", "-5 a.txt\n-\nhello"}, {"long_line.saf", "5 " + std::string(1030, 'n') + "\n-\nhello"},
      {"no_line_feed.saf", "5 a.txt"},        {"huge_size.saf", "99999999999 a.txt\n-\nhello"},
  };
  for (auto &[name, bytes] : bad) write_file(data_dir() + name, bytes);
  write_file(data_dir() + "good.saf", archive({{"good.txt", "fine"}}));
  EXPECT_EQ(read_name("@a.txt"), "<missing>");
  EXPECT_EQ(read_name("@b.txt"), "<missing>");
  EXPECT_EQ(read_name("@good.txt"), "fine");
}

TEST_F(FileLayer, CorruptOrTruncatedGzipEndsTheRead) {
  std::string text(100000, 'q');
  std::string packed = gzip_bytes(text);
  write_file(data_dir() + "truncated.gz", packed.substr(0, packed.size() / 2));
  // The first ten bytes are the gzip header, so the file still opens. The 0xff after it starts a
  // deflate block of the reserved type, which stops the decoder.
  std::string garbage = packed.substr(0, 10) + std::string(5000, '\xff');
  write_file(data_dir() + "garbage.gz", garbage);
  write_file(data_dir() + "header_only.gz", packed.substr(0, 10));
  std::string out = read_name("@truncated");
  EXPECT_LT(out.size(), text.size());
  // Whatever was decoded before the break must be right: a short read is a prefix of the text,
  // never altered data.
  EXPECT_EQ(out, text.substr(0, out.size()));
  EXPECT_NE(read_name("@garbage"), "<missing>");
  EXPECT_EQ(read_name("@header_only"), "");
  // A header whose extra field runs past what was read is refused.
  std::string bad_extra = {31, (char)139, 8, 4, 0, 0, 0, 0, 0, 3, (char)0xff, (char)0xff};
  write_file(data_dir() + "bad_extra.gz", bad_extra);
  EXPECT_EQ(read_name("@bad_extra"), "<missing>");
}

// A small file that inflates to gigabytes ends where no track file would
// reach; data that packs as ordinary data does is read whole however large.
TEST_F(FileLayer, GzipBombsEndWhereNoTrackFileReaches) {
  struct Case {
    const char *name;
    std::string text;
    size_t least, most;
  } cases[] = {
      {"bomb", std::string(96u << 20, '0'), 64u << 20, (64u << 20) + 65536},
      {"packs", std::string(3u << 20, '0'), 3u << 20, 3u << 20},
  };
  for (Case &c : cases) {
    write_file(data_dir() + c.name + ".gz", gzip_bytes(c.text));
    // Swapping with an empty string gives the memory back, up to 96 MiB, before the stream is
    // read; clear() would keep it.
    std::string().swap(c.text);
    // The ring is searched for the notice below, so one left by the case before must not be found
    // there.
    console_clear();
    FileStream *stream = fs_open((std::string("@") + c.name).c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::vector<char> piece(1u << 20);
    size_t total = 0;
    for (int got; (got = fs_read(stream, piece.data(), (int)piece.size())) > 0;) total += (size_t)got;
    fs_close(stream);
    EXPECT_GE(total, c.least) << c.name;
    EXPECT_LE(total, c.most) << c.name;
    bool said = false;
    // Only the first 23 characters are compared, the length of this text, so whatever follows it
    // in the line does not matter.
    for (auto &line : console_ring) said = said || strncmp(line, "A gzip stream grew past", 23) == 0;
    // Equal bounds mark the case that must be read whole, so the notice is expected only where
    // they differ.
    EXPECT_EQ(said, c.least != c.most) << c.name;
  }
}

TEST_F(FileLayer, SeekIsRefusedOnGzipAndOutsideTheMember) {
  write_file(data_dir() + "pack.saf", archive({{"m.txt", "0123456789"}, {"z.txt.gz", gzip_bytes("packed")}}));
  FileStream *s = fs_open("@m.txt", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fs_seek(s, 4), 1);
  EXPECT_EQ(fs_getc(s), '4');
  // Offsets run from 0 to 9 here, so even the position just past the last byte is refused. A
  // refused seek leaves the stream where it was, after the '4'.
  EXPECT_EQ(fs_seek(s, 10), 0);
  EXPECT_EQ(fs_seek(s, -1), 0);
  EXPECT_EQ(fs_getc(s), '5');
  fs_close(s);

  s = fs_open("@z.txt", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fs_getc(s), 'p');
  // Even going back to the start is refused on packed data, and the read carries on after the 'p'.
  EXPECT_EQ(fs_seek(s, 0), 0);
  EXPECT_EQ(read_all(s), "acked");
  fs_close(s);
}

TEST_F(FileLayer, WritesCreateFoldersUnderHome) {
  FileStream *s = fs_open("@demos/mine/first.dvdemo", "wb");
  ASSERT_NE(s, nullptr);
  fs_printf(s, "%s %d", "lap", 3);
  EXPECT_EQ(fs_close(s), 1);
  EXPECT_EQ(read_file(home_dir() + "demos/mine/first.dvdemo"), "lap 3");
}

TEST_F(FileLayer, NamesFromOutsideAreChecked) {
  // A path component made only of dots is refused wherever it stands, while dots inside a name or
  // before other characters are fine: "a..b" and ".hidden" pass, "..." and "a/./b" do not.
  const std::pair<const char *, int> names[] = {
      {"rabbithill/terrain.hf", 1},
      {"setups/my setup", 1},
      {"a..b", 1},
      {".hidden", 1},
      {"../x", 0},
      {"setups/../../x", 0},
      {"/etc/passwd", 0},
      {"a\\b", 0},
      {"", 0},
      {".", 0},
      {"...", 0},
      {"a/./b", 0},
  };
  for (auto &[name, ok] : names) EXPECT_EQ(fs_name_ok(name), ok) << name;

  // The file really exists, so the null stream below comes from the check of the name and not from
  // a failed search.
  write_file(root() + "/outside.txt", "secret");
  EXPECT_EQ(fs_open("@../../outside.txt", "rb"), nullptr);
  EXPECT_EQ(fs_open("@setups/../../../x", "wb"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(root() + "/x"));
}

// A name from a file is a search-folder name with or without its "@"; the
// texture manager's "!" stays in front.
TEST_F(FileLayer, OutsideNamesBecomeSearchFolderNames) {
  struct Case {
    const char *name;
    const char *keep;
    const char *result;  // nullptr: refused
  };
  // Longer than the 1026 bytes of the result buffer: such a name is refused, not cut short.
  const std::string long_name(1100, 'a');
  // The second text lists the marks that stay in front of the "@". With "!" the name "!!dirt.png"
  // becomes "!!@dirt.png"; with an empty list the "!" belongs to the name, giving "@!dirt.png". An
  // "@" that is already there is not doubled.
  const Case cases[] = {
      {"dirt.png", "!", "@dirt.png"},
      {"@rabbithill/dirt.png", "!", "@rabbithill/dirt.png"},
      {"!@sky.png", "!", "!@sky.png"},
      {"!!dirt.png", "!", "!!@dirt.png"},
      {"!dirt.png", "", "@!dirt.png"},
      {"/etc/passwd", "!", nullptr},
      {"@/etc/passwd", "!", nullptr},
      {"!/etc/passwd", "!", nullptr},
      {"../../etc/passwd", "!", nullptr},
      {"@a/../../x", "!", nullptr},
      {"a\\b.png", "!", nullptr},
      {".../x", "!", nullptr},
      {"@", "!", nullptr},
      {"", "!", nullptr},
      {long_name.c_str(), "!", nullptr},
  };
  for (const Case &c : cases) {
    // The buffer starts with text in it, so the empty string expected after a refusal must have
    // been written by the call.
    char out[1026] = "junk";
    int ok = fs_outside_name(c.name, c.keep, "statues", out, sizeof out);
    EXPECT_EQ(ok, c.result != nullptr) << c.name;
    EXPECT_STREQ(out, c.result ? c.result : "") << c.name;
  }
}

// Only regular files are opened: a FIFO would wait for a writer forever and
// a device never ends. Each is refused at once with a console line.
TEST_F(FileLayer, OnlyRegularFilesOpen) {
  std::string fifo = home_dir() + "demos/pipe.dvdemo";
  std::filesystem::create_directories(home_dir() + "demos");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(home_dir() + "folder");
  std::string folder = home_dir() + "folder";
  auto opens = [](const char *name, const char *mode) {
    FileStream *s = fs_open(name, mode);
    if (s) fs_close(s);
    return s != nullptr;
  };
  for (const char *name : {"@demos/pipe.dvdemo", "@folder", fifo.c_str(), folder.c_str(), "/dev/zero"}) {
    EXPECT_FALSE(opens(name, "rb")) << name;
  }
  // Real paths have no other folder to fall back on for a write.
  for (const char *name : {fifo.c_str(), folder.c_str(), "/dev/null"}) {
    for (const char *mode : {"wb", "ab", "r+b"}) EXPECT_FALSE(opens(name, mode)) << name << " " << mode;
  }
  struct stat status;
  // The refused writes must leave the FIFO itself in place, not swap it for a regular file.
  ASSERT_EQ(stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));

  write_file(home_dir() + "plain.txt", "kept");
  FileStream *s = fs_open("@plain.txt", "wb");
  ASSERT_NE(s, nullptr);
  fs_puts(s, "new");
  EXPECT_EQ(fs_close(s), 1);
  EXPECT_EQ(read_file(home_dir() + "plain.txt"), "new") << "a write still replaces the contents";
  s = fs_open("@plain.txt", "ab");
  ASSERT_NE(s, nullptr);
  fs_puts(s, "er");
  EXPECT_EQ(fs_close(s), 1);
  EXPECT_EQ(read_file(home_dir() + "plain.txt"), "newer");
}

TEST_F(FileLayer, ReplacingKeepsTheOldFileUntilTheNewOneIsWhole) {
  write_file(home_dir() + "config", "old");
  FileStream *s = fs_open_replace("@config");
  ASSERT_NE(s, nullptr);
  fs_puts(s, "new");
  EXPECT_EQ(read_file(home_dir() + "config"), "old") << "nothing replaced before the finish";
  EXPECT_EQ(fs_finish_replace(s), 1);
  EXPECT_EQ(read_file(home_dir() + "config"), "new");
  EXPECT_FALSE(std::filesystem::exists(home_dir() + "config.tmp"));

  // When the new file cannot take the old one's place, the old one stays and
  // the failure is reported.
  std::filesystem::create_directories(home_dir() + "setups/kept/inside");
  // The target is a folder with something in it, which a file cannot be renamed over. Opening
  // still works, because only the finish touches the target, so its result has to be checked.
  s = fs_open_replace("@setups/kept");
  ASSERT_NE(s, nullptr);
  fs_puts(s, "new");
  EXPECT_EQ(fs_finish_replace(s), 0);
  EXPECT_TRUE(std::filesystem::is_directory(home_dir() + "setups/kept/inside"));
  // The temporary file is removed after a failure as well as after a success.
  EXPECT_FALSE(std::filesystem::exists(home_dir() + "setups/kept.tmp"));
}

TEST_F(FileLayer, ListedNamesAreSortedAndUnique) {
  write_file(home_dir() + "b.txt", "");
  write_file(data_dir() + "b.txt", "");
  write_file(data_dir() + "sub/a.txt", "");
  write_file(data_dir() + "x.saf", archive({{"b.txt", ""}, {"c//d.txt", ""}}));
  std::vector<std::string> names;
  for (const char *const *n = fs_list_names(); *n; n++) names.push_back(*n);
  // The name found in three places appears once, the doubled slash is folded into one, and the
  // archive is listed too, since it is a loose file of the data folder.
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "c/d.txt", "sub/a.txt", "x.saf"}));
}

// Links are followed, to folders too, each under the name of the link; a
// link back up the tree is not entered, and a dangling one is not listed.
TEST_F(FileLayer, LinksAreFollowedButNeverRoundALoop) {
  write_file(root() + "/elsewhere/track/terrain.hf", "x");
  write_file(root() + "/elsewhere/track/gates/a.txt", "x");
  write_file(data_dir() + "real/inside.txt", "x");
  // symlink creates no folders, so the home has to exist before a link is put into it.
  std::filesystem::create_directories(home_dir());
  struct Link {
    std::string target, link;
  };
  const Link links[] = {
      {root() + "/elsewhere/track", home_dir() + "linked"},           // a track folder linked into the home
      {data_dir(), data_dir() + "real/loop"},                         // back to the search folder
      {data_dir() + "real", data_dir() + "real/self"},                // to the folder it sits in
      {root() + "/elsewhere", root() + "/elsewhere/track/gates/up"},  // up from inside a link
      {data_dir() + "real/inside.txt", data_dir() + "linked.txt"},
      {data_dir() + "gone", data_dir() + "dangling"},
  };
  for (const Link &l : links) ASSERT_EQ(symlink(l.target.c_str(), l.link.c_str()), 0) << l.link;
  std::vector<std::string> names;
  for (const char *const *n = fs_list_names(); *n; n++) names.push_back(*n);
  // Entering "up" would lead to linked/gates/up/track/gates/up and on without end. The path by
  // name does not show that, so the loop has to be recognised by the real folders. "linked.txt"
  // comes first because '.' sorts before '/'.
  EXPECT_EQ(names,
            (std::vector<std::string>{"linked.txt", "linked/gates/a.txt", "linked/terrain.hf", "real/inside.txt"}));
  EXPECT_EQ(read_name("@linked/gates/a.txt"), "x");
}

TEST_F(FileLayer, StartupFindsTheBaseArchiveByItsDigest) {
  std::string base = archive({{"dorvane.txt", "base data"}});
  write_file(data_dir() + "zzzz.saf", base);
  fs_set_expected_base_digest(digest_hex(base).c_str());
  EXPECT_EQ(fs_startup(), 1);
  EXPECT_TRUE(std::filesystem::exists(home_dir() + "lastlog.txt"));

  // The first startup leaves its state behind; the reset lets the second one begin afresh with the
  // same archive and a digest that does not match it.
  fs_reset_for_tests();
  fs_set_expected_base_digest(digest_hex(base + "changed").c_str());
  EXPECT_EQ(fs_startup(), 0);
}

TEST_F(FileLayer, StartupDigestCoversOnlyTheFirstMebibyte) {
  std::string base = archive({{"big.bin", std::string(1 << 21, 'b')}});
  // The header counts towards the mebibyte: its 18 bytes leave 1048558 of the 'b's in the digest,
  // and the rest of the 2 MiB member has no effect.
  fs_set_expected_base_digest(digest_hex(base.substr(0, 1048576)).c_str());
  write_file(data_dir() + "zzzz.saf", base);
  EXPECT_EQ(fs_startup(), 1);
}
