// The board as a whole: construction, destruction, the settings and the reset.
#include "machine/qj47r.h"

#include "gfx/gfx.h"
#include "platform/streams.h"
#include "machine/machine_services.h"
#include "platform/settings_store.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

std::uint8_t MainRam[65536];
std::uint8_t IplRom[2048];
std::uint8_t FontRom[2048];
std::uint8_t TextVram[2048];
std::uint8_t GraphicsRam1[8192];
std::uint8_t GraphicsRam2[8192];
std::uint8_t KeyMatrix[12];
std::uint8_t ResetLatch;
TQJ47R* Machine = nullptr;

namespace {

constexpr const char* FontFileName = "qjfont.bin";
constexpr const char* IplFileName = "ipl.BIN";

std::unique_ptr<gfx::TBitmap32> NewBitmap(int width, int height) {
    auto b = std::make_unique<gfx::TBitmap32>();
    b->SetSize(width, height);
    b->Clear(TQJ47R::Black);
    return b;
}

// Reads up to `size` bytes from the start of the file; the rest of `dest` stays
// as it is and bytes past `size` are not read, so a file of any size will do.
// Only a regular file opens (a FIFO or a device gives the open error at once),
// and a read error raises EFileReadError: neither passes for a short image.
std::size_t ReadRomImage(const std::string& fileName, std::uint8_t* dest, std::size_t size) {
    platform::TFileStream stream(fileName, platform::TFileMode::fmOpenRead);
    return stream.ReadUpTo(dest, size);
}

void Report(TMachineServices* services, const std::string& text) {
    LogLine(services, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

std::string TQJ47R::DefaultRomFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "roms";
    return (exe.parent_path() / "roms").string();
}

TQJ47R::TQJ47R(const TQJ47RSetup& setup)
    : Services(setup.Services), OwnServices(Services ? nullptr : std::make_unique<TMachineServices>()),
      RomFolder(setup.RomFolder.empty() ? DefaultRomFolder() : setup.RomFolder), SoundOutput(setup.Sound) {
    if (!Services) Services = OwnServices.get();
    UseHostLoop<TQJ47R>();
    WireChips();
    Remap();
    std::memset(TextVram, 0, sizeof TextVram);
    std::memset(GraphicsRam1, 0, sizeof GraphicsRam1);
    std::memset(GraphicsRam2, 0, sizeof GraphicsRam2);

    Font40Bitmap = NewBitmap(257, 257);
    Font80Bitmap = NewBitmap(129, 257);
    Plane1Image = NewBitmap(640, 400);
    Plane2Image = NewBitmap(640, 400);

    LoadSettings();
    LoadFont((std::filesystem::path(RomFolder) / FontFileName).string());

    ScreenBitmap = Services->ScreenBitmap();
    if (!ScreenBitmap) {
        OwnScreen = std::make_unique<gfx::TBitmap32>();
        ScreenBitmap = OwnScreen.get();
    }
    ScreenBitmap->SetSize(640, 400);
    ScreenBitmap->Clear(Black);

    LoadIpl((std::filesystem::path(RomFolder) / IplFileName).string());

    ColdBoot = 1;
    Reset();

    SpeakerRing = std::make_unique<std::uint8_t[]>(RingSize); // zero-filled
    RingReadIndex = 0;
    RingWriteIndex = RingStartLag;
    InitSound();
}

// The chips reach the board and the services only through these hooks.
void TQJ47R::WireChips() {
    const TLogHook log = [this](const std::string& line) { Services->AppendLog(line); };
    Ppi.OnLog = log;
    Ppi.OnWritten = [this] { PpiWritten(); };
    Pio.OnWritten = [this] { PioWritten(); };
    Fdc.OnLog = log;
    Fdc.OnWriteBackFailed = [this](int d, const std::string& message) {
        Services->DiscWriteBackFailed(d, message);
    };
    Fdc.WriteBack.OnCleared = [this](int d) { Services->DiscWriteBackCleared(d); };
    Cassette.OnLog = log;
}

TQJ47R::~TQJ47R() {
    // The disc images hold the user's data: they go first, each on its own.
    Fdc.UnmountAll();
    try {
        if (!SettingsWritten)
            if (const std::string failure = SaveSettings(); !failure.empty()) Report(Services, failure);
    } catch (const std::exception& e) {
        Report(Services, e.what());
    }
    Fdc.OnLog = nullptr; // the services may go before the controller
    Fdc.OnWriteBackFailed = nullptr;
    Fdc.WriteBack.OnCleared = nullptr;
}

void TQJ47R::LoadFont(const std::string& fileName) {
    // Only the first 2048 bytes are the character generator; the rest of a
    // longer file is not read.
    const std::size_t n = ReadRomImage(fileName, FontRom, sizeof FontRom);
    for (std::size_t k = 0; k < n; ++k)
        DrawFontByte(int(k), FontRom[k]);
}

void TQJ47R::LoadIpl(const std::string& fileName) { ReadRomImage(fileName, IplRom, sizeof IplRom); }

namespace {
constexpr const char* SettingNames[] = {"RamExpansion", "Graphics1", "Graphics2", "ScanDouble"};
constexpr const char* DefaultSettingText = "TRUE";
// Only the exact text counts as on.
std::uint8_t SettingOn(const std::string& text) { return text == "TRUE" ? 1 : 0; }

// The fields in the order of SettingNames.
std::array<std::uint8_t, 4> Fields(const TQJ47RSettings& s) {
    return {s.RamExpansion, s.Graphics1, s.Graphics2, s.ScanDouble};
}

// The four values as the file holds them.
TSettingValues ValuesOf(const TQJ47RSettings& s) {
    const auto fields = Fields(s);
    TSettingValues values;
    for (int i = 0; i < 4; ++i)
        values.emplace_back(SettingNames[i], fields[i] ? "TRUE" : "FALSE");
    return values;
}

// The names of the settings that are on in one and off in the other.
std::vector<std::string> Differing(const TQJ47RSettings& a, const TQJ47RSettings& b) {
    const auto x = Fields(a), y = Fields(b);
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        if (!x[i] != !y[i]) names.emplace_back(SettingNames[i]);
    return names;
}

// "A", "A and B", "A, B and C".
std::string Listed(const std::vector<std::string>& names) {
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i)
        s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return s;
}

// " from FILE" (or " to FILE"); nothing when no home, and so no file, is known.
std::string FileOf(const std::string& file, const char* preposition) {
    return file.empty() ? std::string() : std::string(preposition) + file;
}

// Where the settings go, and why they did not or would not: Reason is "" when
// they are kept. LeftAsItIs: the store refused, before touching the file.
struct TSettingsSave {
    std::string File; // "" when no home is known
    std::string Reason;
    bool LeftAsItIs = false;
};

// What a save of the settings to the file LoadSettings read (file, which it
// found unreadable when readProblem says why) does or would do; write false
// only looks.
TSettingsSave TrySave(const TQJ47RSettings& settings, const std::string& file, const std::string& readProblem,
                      bool write) {
    TSettingsSave save;
    // A file that could not be read at the load is never written, whatever it holds now.
    if (!readProblem.empty()) {
        save.File = file;
        save.Reason = file.empty()
                          ? readProblem
                          : "the file could not be read when the emulator started (" + readProblem + ")";
        save.LeftAsItIs = !file.empty();
        return save;
    }
    TSettingsStore store = SettingsStore();
    save.File = store.FilePath();
    const TSettingValues values = ValuesOf(settings);
    if (write ? store.WriteStrings(values) : store.CanWrite(values)) return save;
    save.Reason = store.LastError;
    save.LeftAsItIs = store.Refused;
    return save;
}

// "When the emulator started, it added A and B to the file as TRUE" when the
// start added settings to the file a save goes to; "" otherwise.
std::string AddedAtStart(const std::vector<std::string>& added, const std::string& file,
                         const TSettingsSave& save) {
    if (added.empty() || save.File != file) return {};
    return "When the emulator started, it added " + Listed(added) + " to the file as " + DefaultSettingText;
}

// "The settings could not be saved to FILE: REASON, so it is left as it is"
// (not so when the start added to it).
std::string NotSaved(const char* what, const TSettingsSave& save, const std::string& added) {
    return std::string(what) + FileOf(save.File, " to ") + ": " + save.Reason +
           (added.empty() && save.LeftAsItIs ? ", so it is left as it is" : "");
}
} // namespace

void TQJ47R::LoadSettings() {
    TSettingsStore store = SettingsStore();
    TSettingValues defaults;
    for (const char* name : SettingNames)
        defaults.emplace_back(name, DefaultSettingText);
    // A file that cannot take every missing default is left whole; the save at
    // the end then tries once more.
    const std::vector<std::string> texts = store.ReadStrings(defaults);
    TQJ47RSettings s;
    std::uint8_t* fields[] = {&s.RamExpansion, &s.Graphics1, &s.Graphics2, &s.ScanDouble};
    for (int i = 0; i < 4; ++i)
        *fields[i] = SettingOn(texts[i]);
    SettingsUnreadable.clear();
    SettingsReadProblem = store.ReadProblem;
    // What an unreadable file holds is unknown: the machine runs on the
    // defaults (which the texts then are) and leaves the file alone.
    if (!store.ReadProblem.empty())
        SettingsUnreadable = "The settings could not be read" + FileOf(store.FilePath(), " from ") + ": " +
                             store.ReadProblem + ".\nThe emulator runs on its default settings and " +
                             (store.FilePath().empty() ? "keeps none." : "leaves the file as it is.");
    SettingsAdded = store.Added;
    SettingsFile = store.FilePath();
    SettingsHeld = s;
    SetSettings(s);
}

std::string TQJ47R::SaveSettings() {
    const TSettingsSave save = TrySave(Setting, SettingsFile, SettingsReadProblem, true);
    if (save.Reason.empty()) {
        SettingsHeld = Setting;
        return {};
    }
    // The file, left as it was, holds what the machine runs on (as far as
    // this run knows): nothing of the user's is lost, and nothing is told.
    const std::vector<std::string> lost = Differing(Setting, SettingsHeld);
    if (lost.empty()) return {};
    // A file that is not as this run found it names what the load added.
    const std::string added = AddedAtStart(SettingsAdded, SettingsFile, save);
    return NotSaved("The settings could not be saved", save, added) + ".\n" +
           (added.empty() ? "Your" : added + "; your") +
           (lost.size() == 1 ? " setting of " : " settings of ") + Listed(lost) +
           (lost.size() == 1 ? " is" : " are") + " not kept.";
}

std::string TQJ47R::WriteSettings() {
    SettingsWritten = true;
    return SaveSettings();
}

std::string TQJ47R::SettingsNotKept(const TQJ47RSettings& settings) {
    if (Differing(settings, SettingsHeld).empty()) return {};
    const TSettingsSave save = TrySave(settings, SettingsFile, SettingsReadProblem, false);
    if (save.Reason.empty()) return {};
    const std::string added = AddedAtStart(SettingsAdded, SettingsFile, save);
    return NotSaved("This change cannot be saved", save, added) + ".\n" +
           (added.empty() ? "" : added + ".\n") + "It holds for this run only.";
}

void TQJ47R::SetSettings(const TQJ47RSettings& settings) {
    Setting = settings;
    TMapping m = Mapping;
    m.RamExpansion = settings.RamExpansion ? 1 : 0;
    SetMapping(m);
}

template <std::size_t N>
void TQJ47R::SetLamps(std::array<std::uint8_t, N>& lamps, const std::array<std::uint8_t, N>& now) {
    if (lamps == now) return;
    lamps = now;
    Services->RefreshStatusBar();
}
template void TQJ47R::SetLamps(std::array<std::uint8_t, 3>&, const std::array<std::uint8_t, 3>&);
template void TQJ47R::SetLamps(std::array<std::uint8_t, 4>&, const std::array<std::uint8_t, 4>&);

void TQJ47R::Reset() {
    Pio.Reset();
    Ppi.Reset();
    Pit.Reset();
    z80cpu::Reset();
    ResetLatch = 0;
    Plane2Shown = Plane1Shown = Plane2Selected = Plane1Selected = 0;
    ModeLamp = {};
    DriveLamp = {};
    NormalVideo = 0;
    Columns80 = 0;
    SetMapping({ColdBoot, Mapping.RamExpansion, 0, 0});
    Services->RefreshStatusBar();
    NmiRequest = 0;
}
