// Building and tearing down the machine: ROM images (missing, damaged, short
// and long), settings, reset, and the disc images saved before the settings.
#include "fixtures/fixture_roms.h"
#include "board_test_support.h"
#include "fixtures/dsk_builder.h"
#include "fixtures/file_contents.h"
#include "fixtures/file_faults.h"
#include "fixtures/full_settings.h"
#include "fixtures/no_home.h"
#include "fixtures/unreadable_settings.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using board_test::Rgb;
using board_test::Rig;
namespace fs = std::filesystem;

std::vector<std::uint8_t> Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Spill(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
// Whether a message differs from the one expected, both written to stderr
// when it does: for the checks run in a child process, whose failures reach
// the test only as the code it returns.
bool Differs(const std::string& got, const std::string& want) {
    if (got == want) return false;
    std::fprintf(stderr, "got:  %s\nwant: %s\n", got.c_str(), want.c_str());
    return true;
}

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t salt) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::uint8_t(i * 31 + salt + (i >> 8));
    return v;
}

TEST(BoardSetup, BootsColdIntoTheIplRomWithScreenAndPlanesBlack) {
    Rig rig;
    TQJ47R& m = rig.M();
    const auto ipl = Slurp(fs::path(fixtures::FixtureRoms()) / "ipl.BIN");
    ASSERT_FALSE(ipl.empty());
    EXPECT_EQ(m.IplMode(), 1);
    EXPECT_EQ(m.ColdBoot, 1);
    EXPECT_EQ(rig.PC(), 0);
    EXPECT_EQ(m.FetchMem(0), ipl[0]);
    EXPECT_EQ(rig.P().NormalVideo(), 0);
    EXPECT_EQ(rig.Screen.Width(), 640);
    EXPECT_EQ(rig.Screen.Height(), 400);
    EXPECT_EQ(rig.Screen.Pixel(639, 399), TQJ47R::Black);
    EXPECT_EQ(rig.P().RingWriteIndex() - rig.P().RingReadIndex(), TQJ47R::RingStartLag);
    EXPECT_GE(rig.Services.StatusBarRefreshes, 1);
    ASSERT_TRUE(rig.Sound.Buffer());
    EXPECT_TRUE(rig.Sound.Buffer()->IsPlaying());
}

TEST(BoardSetup, MissingRomImagesRaiseTheOpenError) {
    for (const char* present : {"ipl.BIN", "qjfont.bin"}) {
        fixtures::TempDir roms;
        fs::copy_file(fs::path(fixtures::FixtureRoms()) / present, roms.Path / present);
        const std::string missing = std::string(present) == "ipl.BIN" ? "qjfont.bin" : "ipl.BIN";
        try {
            Rig rig(roms.Path.string());
            ADD_FAILURE() << "built without " << missing;
        } catch (const platform::EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + roms.File(missing) + ": No such file or directory");
        }
    }
}

// Each ROM image in turn replaced by something that is no regular file or that
// fails to read: the construction raises its error at once (a FIFO would block
// a plain open), never a machine with a short ROM.
TEST(BoardSetup, RomImagesThatAreNoRegularFilesOrFailToReadRaiseTheirError) {
    for (const char* rom : {"qjfont.bin", "ipl.BIN"}) {
        for (const fixtures::FileFault& fault : fixtures::FileFaults) {
            SCOPED_TRACE(std::string(rom) + ", " + fault.Kind);
            fixtures::TempDir roms;
            for (const char* other : {"qjfont.bin", "ipl.BIN"})
                if (std::string(other) != rom)
                    fs::copy_file(fs::path(fixtures::FixtureRoms()) / other, roms.Path / other);
            fault.Make(roms.File(rom));
            auto message = std::make_shared<std::string>();
            ASSERT_TRUE(fixtures::EndsSoon([message, folder = roms.Path.string()] {
                *message = fixtures::MessageOf([&] { Rig rig(folder); });
            }));
            EXPECT_EQ(*message, fault.Message(roms.File(rom)));
        }
    }
}

TEST(BoardSetup, ShortAndLongRomImagesFillWhatTheyHoldAndNoMore) {
    struct Case {
        std::size_t Font, Ipl;
    };
    for (const Case c : {Case{1024, 100}, Case{5000, 3000}}) {
        SCOPED_TRACE(c.Font);
        fixtures::TempDir roms;
        const auto font = Bytes(c.Font, 3), ipl = Bytes(c.Ipl, 9);
        Spill(roms.Path / "qjfont.bin", font);
        Spill(roms.Path / "ipl.BIN", ipl);
        Rig rig(roms.Path.string());
        for (std::size_t i = 0; i < 2048; ++i) {
            ASSERT_EQ(FontRom[i], i < font.size() ? font[i] : 0) << i;
            ASSERT_EQ(IplRom[i], i < ipl.size() ? ipl[i] : 0) << i;
        }
        // Glyph 0x80 (column 8 of the 40-column font) comes from byte 1024 on.
        bool lit = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 128; x < 144; ++x)
                lit |= Rgb(rig.P().Font40Bitmap().Pixel(x, y)) != 0;
        EXPECT_EQ(lit, c.Font > 1024);
    }
}

TEST(BoardSetup, SettingsAreTrueOnlyForTheExactTextAndAreSavedBack) {
    fixtures::TempDir settings;
    SetSettingsFolder(settings.Path.string());
    WriteRegistryString("RamExpansion", "true");
    WriteRegistryString("Graphics1", "TRUE");
    WriteRegistryString("Graphics2", "yes");
    {
        Rig rig;
        SetSettingsFolder(settings.Path.string()); // the rig's own folder is not wanted here
        TQJ47R& m = rig.M();
        m.LoadSettings();
        EXPECT_EQ(m.Settings().RamExpansion, 0);
        EXPECT_EQ(m.Settings().Graphics1, 1);
        EXPECT_EQ(m.Settings().Graphics2, 0);
        EXPECT_EQ(m.Settings().ScanDouble, 1); // missing: created with its default
        EXPECT_EQ(ReadRegistryString("ScanDouble", "?"), "TRUE");
        TQJ47RSettings changed = m.Settings();
        changed.ScanDouble = 0;
        changed.Graphics2 = 7;
        m.SetSettings(changed);
        m.SaveSettings();
    }
    SetSettingsFolder(settings.Path.string());
    EXPECT_EQ(ReadRegistryString("RamExpansion", "?"), "FALSE");
    EXPECT_EQ(ReadRegistryString("Graphics1", "?"), "TRUE");
    EXPECT_EQ(ReadRegistryString("Graphics2", "?"), "TRUE");
    EXPECT_EQ(ReadRegistryString("ScanDouble", "?"), "FALSE");
    SetSettingsFolder("");
}

// A machine on the fixture ROMs, without sound, whose settings live in a
// folder prepared before it is built.
struct SettingsRig {
    explicit SettingsRig(const fs::path& folder) {
        board_test::ClearBoardGlobals();
        SetSettingsFolder(folder.string());
        TQJ47RSetup setup;
        setup.Services = &Services;
        setup.RomFolder = fixtures::FixtureRoms();
        Board = std::make_unique<TQJ47R>(setup);
    }
    ~SettingsRig() {
        Board.reset();
        SetSettingsFolder("");
    }
    TQJ47R& M() { return *Board; }
    bool AllOn() const {
        const TQJ47RSettings& s = Board->Settings();
        return s.RamExpansion && s.Graphics1 && s.Graphics2 && s.ScanDouble;
    }

    RecordingServices Services;
    std::unique_ptr<TQJ47R> Board;
};

void SetScanDouble(TQJ47R& m, std::uint8_t on) { board_test::Set(m, &TQJ47RSettings::ScanDouble, on); }

// Two runs on the settings in folder whose save fails, each on a machine of
// its own at whose start `start` finds what it expects (0, else its code):
// with nothing changed a save tells nothing; with the fields turned off, the
// end says notKept, once, by the exit's WriteSettings (codes 11-13, then
// start's own from 14 on) or by the destructor alone (21-23, 24 on). 0 when
// all is so.
int EndsTellingWhatIsLost(
    const fs::path& folder, const std::vector<std::uint8_t TQJ47RSettings::*>& turnedOff,
    const std::string& notKept,
    const std::function<int(SettingsRig&)>& start = [](SettingsRig&) { return 0; }) {
    for (const int code : {10, 20}) {
        SettingsRig rig(folder);
        if (const int failed = start(rig); failed != 0) return code + 3 + failed;
        if (Differs(rig.M().SaveSettings(), "")) return code + 1; // nothing changed, nothing lost
        for (const auto field : turnedOff)
            board_test::Set(rig.M(), field, 0);
        if (code == 10 && Differs(rig.M().WriteSettings(), notKept)) return code + 2;
        rig.Board.reset();
        if (rig.Services.Lines() != (code == 10 ? std::vector<std::string>{} : std::vector{notKept}))
            return code + 3;
    }
    return 0;
}

// Edited by hand: spaces, tabs, CR LF line ends, names and the section in
// another case. The values keep their meaning, and the save changes only the
// line of the value that changed.
TEST(BoardSetup, HandEditedSettingsKeepTheirMeaningAndTheirFile) {
    fixtures::TempDir settings;
    const std::string file = settings.File("qj47r.ini");
    const std::string edited =
        "; mine\r\n[\\software\\qj47r emulator]\r\n ramexpansion = TRUE \r\n"
        "Graphics1\t=\tFALSE\r\nGRAPHICS2=TRUE\r\nScanDouble = TRUE\r\n\r\n[Other]\r\nX=1\r\n";
    fixtures::SpitText(file, edited);
    {
        SettingsRig rig(settings.Path);
        const TQJ47RSettings& s = rig.M().Settings();
        EXPECT_EQ(s.RamExpansion, 1);
        EXPECT_EQ(s.Graphics1, 0);
        EXPECT_EQ(s.Graphics2, 1);
        EXPECT_EQ(s.ScanDouble, 1);
        EXPECT_EQ(rig.M().SettingsProblem(), "");
        EXPECT_EQ(rig.M().WriteSettings(), "");
        EXPECT_EQ(fixtures::SlurpText(file), edited);
        SetScanDouble(rig.M(), 0);
        EXPECT_EQ(rig.M().SaveSettings(), "");
    }
    std::string saved = edited;
    saved.replace(saved.find("ScanDouble = TRUE"), 17, "ScanDouble = FALSE");
    EXPECT_EQ(fixtures::SlurpText(file), saved);
}

// A settings file that exists but cannot be read: the machine runs on the
// defaults, tells why, and neither creates values in the file nor saves into
// it, whether the program's exit calls WriteSettings or the destructor saves.
// The end names the settings changed that are not kept; with none, it says nothing.
TEST(BoardSetup, AnUnreadableSettingsFileIsToldAndNeverWritten) {
    const std::string skipped = fixtures::CheckEachUnreadableSettingsFile([](const auto& c,
                                                                             const fs::path& folder) {
        const std::string file = (folder / "qj47r.ini").string();
        const std::string problem =
            "The settings could not be read from " + file + ": " + c.Reason +
            ".\nThe emulator runs on its default settings and leaves the file as it is.";
        const std::string notKept = "The settings could not be saved to " + file +
                                    ": the file could not be read when the emulator started (" + c.Reason +
                                    "), so it is left as it is.\nYour setting of ScanDouble is not kept.";
        return EndsTellingWhatIsLost(folder, {&TQJ47RSettings::ScanDouble}, notKept, [&](SettingsRig& rig) {
            if (rig.M().SettingsProblem() != problem) return 1;
            return rig.AllOn() ? 0 : 2;
        });
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The file could not be read at the start and is mended while the machine
// runs: what the user put there now is not overwritten with the defaults.
TEST(BoardSetup, AFileUnreadableAtTheStartIsNotSavedIntoLater) {
    fixtures::TempDir settings;
    const std::string file = settings.File("qj47r.ini");
    const auto& tooLarge = fixtures::UnreadableSettingsCases()[2];
    ASSERT_EQ(std::string(tooLarge.Reason), "the file is larger than 65536 bytes");
    ASSERT_TRUE(tooLarge.Make(file));
    SettingsRig rig(settings.Path);
    ASSERT_NE(rig.M().SettingsProblem(), "");
    fixtures::SpitText(file, fixtures::UsersSettings);
    EXPECT_EQ(rig.M().WriteSettings(), "");
    rig.Board.reset();
    EXPECT_EQ(fixtures::SlurpText(file), fixtures::UsersSettings);
}

// A save that fails names the file, the system's reason and the settings
// changed in this run that are not kept: the folder cannot be made, the file
// may be read but not written, the disc is full. With nothing changed, the
// file, left as it was, holds what the machine runs on, and nothing is told.
// After the exit's WriteSettings the destructor does not try again.
TEST(BoardSetup, AFailedSaveNamesTheChangedSettingsNotKept) {
    const std::string all =
        fixtures::SettingsHeader + "RamExpansion=TRUE\nGraphics1=TRUE\nGraphics2=TRUE\nScanDouble=TRUE\n";
    struct Place {
        std::string Folder, Reason;
    };
    const auto plain = [](const std::function<int()>& body) { return body(); };
    const struct {
        const char* What;
        std::function<Place(const fs::path& dir)> Make;
        std::function<int(const std::function<int()>&)> Run;
    } cases[] = {
        {"the folder cannot be made",
         [](const fs::path& dir) {
             const std::string blocked =
                 (dir / "blocked").string(); // a plain file: no folder can be made in it
             fixtures::SpitText(blocked, "x");
             return Place{blocked + "/config",
                          "the folder " + blocked + "/config cannot be created: Not a directory"};
         },
         plain},
        {"the file may be read, not written",
         [&](const fs::path& dir) {
             fixtures::OpenToEveryone(dir);
             fixtures::SpitText((dir / "qj47r.ini").string(), all);
             fs::permissions(dir / "qj47r.ini",
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return Place{dir.string(), "Permission denied"};
         },
         fixtures::RunUnprivileged},
        {"the disc is full",
         [&](const fs::path& dir) {
             fixtures::SpitText((dir / "qj47r.ini").string(), all);
             return Place{dir.string(), "File too large"};
         },
         [&](const std::function<int()>& body) {
             return fixtures::RunWithFileSizeLimit(all.size() - 1, body);
         }},
    };
    fixtures::LeftOutCases leftOut;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        fixtures::TempDir dir;
        const Place place = c.Make(dir.Path);
        const std::string before = fixtures::FolderSnapshot(dir.Path);
        const std::string notKept = "The settings could not be saved to " + place.Folder +
                                    "/qj47r.ini: " + place.Reason +
                                    ".\nYour settings of Graphics1 and ScanDouble are not kept.";
        const int result = c.Run([&] {
            return EndsTellingWhatIsLost(place.Folder,
                                         {&TQJ47RSettings::Graphics1, &TQJ47RSettings::ScanDouble}, notKept);
        });
        if (leftOut.Expect(c.What, result)) {
            EXPECT_EQ(fixtures::FolderSnapshot(dir.Path), before);
        }
    }
    if (!leftOut.Names.empty()) GTEST_SKIP() << leftOut.Skipped();
}

// A settings file near the size limit: the start adds all the missing defaults
// or, when the file cannot take them all, none, and runs on the defaults either
// way; a save that would make the file larger than the limit is refused. The
// message at the end, from the exit's WriteSettings or from the destructor,
// names the settings changed that are not kept, and what the start added to
// the file; with nothing changed (or what changed saved) there is none, and
// SettingsNotKept, which the options window shows, agrees beforehand (the
// file left as it is, or what the start added to it). A file
// over the limit is not read at all, and its end is told the same way.
TEST(BoardSetup, NearTheSizeLimitTheEndNamesTheSettingsNotKept) {
    const std::string other = "; kept by hand\n[Other]\nName=kept\n"; // no section of the emulator
    const std::string some = fixtures::SettingsHeader + "RamExpansion=FALSE\nGraphics1=TRUE\n";
    const std::string all =
        fixtures::SettingsHeader + "RamExpansion=TRUE\nGraphics1=TRUE\nGraphics2=TRUE\nScanDouble=TRUE\n";
    const std::string four = "\n" + all;
    const std::string two = "Graphics2=TRUE\nScanDouble=TRUE\n";
    const std::size_t fourBytes = fixtures::NewSectionBytes + fixtures::FourDefaultsBytes;
    const std::size_t limit = TSettingsStore::MaxFileSize;
    // The padding line of a file of `size` bytes that begins with head.
    const auto pad = [](const std::string& head, std::size_t size) {
        return fixtures::PaddedSettings(head, size).substr(head.size());
    };
    // The file with the first text in it replaced by the second.
    const auto edited = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string ramOffFile = edited(all, "RamExpansion=TRUE", "RamExpansion=FALSE");
    const std::string tooLarge =
        "the file would be larger than 65536 bytes, the most a settings file may hold";
    const std::string leftAsItIs = ", so it is left as it is.\n";
    const std::string unread = "the file could not be read when the emulator started (the file is larger "
                               "than 65536 bytes)";
    using Field = std::uint8_t TQJ47RSettings::*;
    const std::vector<std::pair<Field, std::uint8_t>> ramOff = {{&TQJ47RSettings::RamExpansion, 0}};
    const struct {
        const char* What;
        std::string Before, AfterStart; // the file at the start, and once the machine is built
        bool Read;                      // the start read the file
        std::uint8_t RamExpansion;      // as read; the other values are on
        std::vector<std::pair<Field, std::uint8_t>> Changes;
        std::string End;    // the file at the end
        std::string Reason; // what the end says after "could not be saved to FILE: "; "" when nothing
    } cases[] = {
        {"a user's file of 65446 bytes that three of the defaults would fit: none added; an option changed",
         fixtures::PaddedSettings(other, 65446), fixtures::PaddedSettings(other, 65446), true, 1, ramOff,
         fixtures::PaddedSettings(other, 65446),
         tooLarge + leftAsItIs + "Your setting of RamExpansion is not kept."},
        {"the same file, nothing changed",
         fixtures::PaddedSettings(other, 65446),
         fixtures::PaddedSettings(other, 65446),
         true,
         1,
         {},
         fixtures::PaddedSettings(other, 65446),
         ""},
        {"a file of 65536 bytes with the four values, RAM expansion off (a byte longer), graphics RAM I "
         "off and on again",
         fixtures::PaddedSettings(all, limit),
         fixtures::PaddedSettings(all, limit),
         true,
         1,
         {{&TQJ47RSettings::RamExpansion, 0},
          {&TQJ47RSettings::Graphics1, 0},
          {&TQJ47RSettings::Graphics1, 1}},
         fixtures::PaddedSettings(all, limit),
         tooLarge + leftAsItIs + "Your setting of RamExpansion is not kept."},
        {"the same file, nothing changed",
         fixtures::PaddedSettings(all, limit),
         fixtures::PaddedSettings(all, limit),
         true,
         1,
         {},
         fixtures::PaddedSettings(all, limit),
         ""},
        {"a file of 65536 bytes with RAM expansion off, turned on (a byte shorter): saved",
         fixtures::PaddedSettings(ramOffFile, limit),
         fixtures::PaddedSettings(ramOffFile, limit),
         true,
         0,
         {{&TQJ47RSettings::RamExpansion, 1}},
         edited(fixtures::PaddedSettings(ramOffFile, limit), "RamExpansion=FALSE", "RamExpansion=TRUE"),
         ""},
        {"a file of 65537 bytes, which is not read, with an option changed",
         fixtures::PaddedSettings(all, limit + 1), fixtures::PaddedSettings(all, limit + 1), false, 1, ramOff,
         fixtures::PaddedSettings(all, limit + 1),
         unread + leftAsItIs + "Your setting of RamExpansion is not kept."},
        {"the same file, nothing changed",
         fixtures::PaddedSettings(all, limit + 1),
         fixtures::PaddedSettings(all, limit + 1),
         false,
         1,
         {},
         fixtures::PaddedSettings(all, limit + 1),
         ""},
        {"all four added, one option changed: the file fills to the byte",
         fixtures::PaddedSettings(other, limit - fourBytes - 1),
         fixtures::PaddedSettings(other, limit - fourBytes - 1) + four,
         true,
         1,
         {{&TQJ47RSettings::Graphics2, 0}},
         fixtures::PaddedSettings(other, limit - fourBytes - 1) + "\n" + fixtures::SettingsHeader +
             "RamExpansion=TRUE\nGraphics1=TRUE\nGraphics2=FALSE\nScanDouble=TRUE\n",
         ""},
        {"all four added, two options changed",
         fixtures::PaddedSettings(other, limit - fourBytes - 1),
         fixtures::PaddedSettings(other, limit - fourBytes - 1) + four,
         true,
         1,
         {{&TQJ47RSettings::Graphics2, 0}, {&TQJ47RSettings::ScanDouble, 0}},
         fixtures::PaddedSettings(other, limit - fourBytes - 1) + four,
         tooLarge +
             ".\nWhen the emulator started, it added RamExpansion, Graphics1, Graphics2 and ScanDouble "
             "to the file as TRUE; your settings of Graphics2 and ScanDouble are not kept."},
        {"two added, one option changed, one left off as the file holds it",
         fixtures::PaddedSettings(some, limit - two.size()),
         some + two + pad(some, limit - two.size()),
         true,
         0,
         {{&TQJ47RSettings::RamExpansion, 0}, {&TQJ47RSettings::ScanDouble, 0}},
         some + two + pad(some, limit - two.size()),
         tooLarge + ".\nWhen the emulator started, it added Graphics2 and ScanDouble to the file as TRUE; "
                    "your setting of ScanDouble is not kept."},
    };
    for (const auto& c : cases)
        for (const bool byExit : {true, false}) {
            SCOPED_TRACE(std::string(c.What) + (byExit ? ", the exit's save" : ", the destructor's save"));
            fixtures::TempDir settings;
            const std::string file = settings.File("qj47r.ini");
            fixtures::SpitText(file, c.Before);
            SettingsRig rig(settings.Path);
            EXPECT_EQ(fixtures::SlurpText(file), c.AfterStart);
            EXPECT_EQ(rig.M().SettingsProblem().empty(), c.Read);
            const TQJ47RSettings& s = rig.M().Settings();
            EXPECT_EQ(s.RamExpansion, c.RamExpansion);
            EXPECT_EQ(s.Graphics1 & s.Graphics2 & s.ScanDouble, 1);
            for (const auto& [field, value] : c.Changes)
                board_test::Set(rig.M(), field, value);
            const std::string message =
                c.Reason.empty() ? "" : "The settings could not be saved to " + file + ": " + c.Reason;
            // What the options window is told beforehand agrees with the end:
            // the file left as it is, or what the start added to it.
            const std::string note = rig.M().SettingsNotKept(rig.M().Settings());
            EXPECT_EQ(note.empty(), message.empty());
            for (const char* clause : {", so it is left as it is", "When the emulator started, it added "})
                EXPECT_EQ(note.find(clause) != std::string::npos, message.find(clause) != std::string::npos)
                    << note;
            if (const auto added = message.find("When the emulator started"); added != std::string::npos) {
                EXPECT_EQ(note, "This change cannot be saved to " + file + ": " + tooLarge + ".\n" +
                                    message.substr(added, message.find(';', added) - added) +
                                    ".\nIt holds for this run only.");
            }
            if (byExit) {
                EXPECT_EQ(rig.M().WriteSettings(), message);
            }
            rig.Board.reset();
            EXPECT_EQ(rig.Services.Lines(), byExit || message.empty() ? std::vector<std::string>{}
                                                                      : std::vector<std::string>{message});
            EXPECT_EQ(fixtures::SlurpText(file), c.End);
        }
}

// Without any home there is no settings file: the start says so, and the
// machine runs on the defaults and writes nowhere, at the exit or after; the
// exit names the settings changed, which are not kept.
TEST(BoardSetup, WithoutAnyHomeTheStartSaysSoAndNothingIsWritten) {
    const int result = fixtures::RunWithoutAnyHome([] {
        SettingsRig rig(""); // the user's configuration folder, of which there is none
        if (rig.M().SettingsProblem() !=
            "The settings could not be read: no home folder is known (HOME is not set, nor a home in the "
            "user database).\nThe emulator runs on its default settings and keeps none.")
            return 1;
        if (!rig.AllOn()) return 2;
        if (Differs(rig.M().SaveSettings(), "")) return 6; // nothing changed, nothing lost
        SetScanDouble(rig.M(), 0);
        if (Differs(
                rig.M().WriteSettings(),
                "The settings could not be saved: no home folder is known (HOME is not set, nor a home in "
                "the user database).\nYour setting of ScanDouble is not kept."))
            return 3;
        rig.Board.reset();
        if (!rig.Services.Lines().empty()) return 4;
        return fs::exists("qj47r.ini") || fs::exists(".config") ? 5 : 0;
    });
    if (result < 0) GTEST_SKIP() << fixtures::WhyLeftOut(result);
    EXPECT_EQ(result, 0);
}

TEST(BoardSetup, AfterWriteSettingsTheDestructorSavesNoMore) {
    fixtures::TempDir settings;
    {
        SettingsRig rig(settings.Path);
        SetScanDouble(rig.M(), 0);
        ASSERT_EQ(rig.M().WriteSettings(), "");
        SetScanDouble(rig.M(), 1); // after the exit's save: not kept
    }
    SetSettingsFolder(settings.Path.string());
    EXPECT_EQ(ReadRegistryString("ScanDouble", "?"), "FALSE");
    SetSettingsFolder("");
}

TEST(BoardSetup, ResetKeepsMemoryAndClearsModes) {
    Rig rig;
    TQJ47R& m = rig.M();
    MainRam[0x1234] = 0x56;
    TextVram[5] = 0x41;
    KeyMatrix[3] = 0x0F;
    m.WritePort(0xE8, 0x80 | 0x20 | 0x10 | 3); // window, 80 columns, key row 3
    m.WritePort(0xE0, 0x40 | 0x10);            // GRPH lamp, normal video
    m.WritePort(0xF4, 0x03);                   // plane I shown, plane II selected
    m.WritePort(0xDC, 0x06);                   // drive C selected ...
    m.WritePort(0xD8, 0x08 ^ 0xFF);            // ... and busy
    m.CheckInterrupt(4000);
    ASSERT_EQ(m.ModeLamps()[1] & m.DriveLamps()[2], 1);
    m.NmiRequest = 1;
    ResetLatch = 1;
    const auto pixel = rig.Screen.Pixel(0, 0);
    m.ColdBoot = 0;
    m.Reset();
    EXPECT_EQ(m.IplMode(), 0);
    EXPECT_EQ(MainRam[0x1234], 0x56);
    EXPECT_EQ(TextVram[5], 0x41);
    EXPECT_EQ(m.ReadPort(0xEA), 0xF0); // still row 3
    auto p = rig.P();
    EXPECT_EQ(p.NormalVideo() | p.Columns80() | p.Plane1Shown() | p.Plane2Selected(), 0);
    EXPECT_EQ(m.ReadMem(0xD005), MainRam[0xD005]); // no window
    EXPECT_EQ(m.ModeLamps()[1] | m.DriveLamps()[2] | m.NmiRequest | ResetLatch, 0);
    EXPECT_EQ(rig.Screen.Pixel(0, 0), pixel); // nothing redrawn
    EXPECT_EQ(m.FetchMem(0x1234), 0x56);
    m.ColdBoot = 1;
    m.Reset();
    EXPECT_EQ(m.IplMode(), 1);
    EXPECT_EQ(m.FetchMem(0), IplRom[0]);
}

TEST(BoardSetup, DestructionSavesEachDiscImageOnItsOwnThenTheSettings) {
    fixtures::TempDir discs;
    const auto image = fixtures::DskBuilder().Uniform(2, 1, 4, 1).Build();
    const fs::path good = discs.Path / "good.dsk";
    const fs::path gone = discs.Path / "gone" / "lost.dsk";
    fs::create_directory(gone.parent_path());
    Spill(good, image);
    Spill(gone, image);
    fixtures::TempDir settings;
    {
        Rig rig;
        SetSettingsFolder(settings.Path.string());
        TQJ47R& m = rig.M();
        m.Fdc.Mount(0, gone.string(), 0);
        m.Fdc.Mount(1, good.string(), 0);
        // The images change, and the first one's folder goes away.
        for (int d = 0; d < 2; ++d) {
            m.Fdc.Drives[d].SeekTrack(0, 0);
            m.Fdc.Drives[d].SeekSector(1);
            m.Fdc.Drives[d].WriteByte(0x00);
        }
        fs::remove_all(gone.parent_path());
        TQJ47RSettings changed = m.Settings();
        changed.ScanDouble = 0;
        m.SetSettings(changed);
        rig.Board.reset(); // must not raise
        const auto lines = rig.Services.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind("Cannot create file " + gone.string() +
                               ": No such file or directory; the machine's copy is in ",
                           0) == 0;
        }));
    }
    EXPECT_NE(Slurp(good), image); // the second drive was still saved
    SetSettingsFolder(settings.Path.string());
    EXPECT_EQ(ReadRegistryString("ScanDouble", "?"), "FALSE");
    SetSettingsFolder("");
}

TEST(BoardSetup, SettingsThatCannotBeSavedAreReportedNotRaised) {
    fixtures::TempDir dir;
    const std::string blocked = dir.File("blocked"); // a plain file: nothing can be created in it
    std::ofstream(blocked) << "x";
    Rig rig;
    SetSettingsFolder(blocked);
    rig.Services.TakeLines();
    SetScanDouble(rig.M(), 0);
    rig.Board.reset();
    EXPECT_EQ(rig.Services.Lines(),
              std::vector<std::string>{
                  "The settings could not be saved to " + blocked + "/qj47r.ini: the folder " + blocked +
                  " cannot be created: Not a directory.\nYour setting of ScanDouble is not kept."});
}

TEST(BoardSetup, RunsWithoutSoundDeviceOrServices) {
    Rig rig(fixtures::FixtureRoms(), false);
    EXPECT_FALSE(rig.P().HasSoundBuffer());
    rig.RunSlices(3);
    EXPECT_EQ(rig.M().IplMode(), 0);

    platform::NullSoundDevice none;
    TQJ47RSetup setup;
    setup.RomFolder = fixtures::FixtureRoms();
    setup.Sound = &none;
    TQJ47R bare(setup);
    bare.SliceTStates = bare.TStates = 80000;
    bare.Execute();
    EXPECT_EQ(bare.IplMode(), 0);
    EXPECT_EQ(bare.Screen()->Width(), 640);
}

} // namespace
