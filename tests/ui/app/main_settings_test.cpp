// The main window and the settings file. One that cannot be read: the first
// show says so once, in a message box naming the file and the reason; a
// readable file shows nothing. A change of the options that the file cannot
// keep: the options window says so while the change is ticked, and the end of
// the program names it; with nothing changed, nothing is told.
#include "fixtures/fixture_roms.h"
#include "fixtures/qt_test_app.h"

#include "fixtures/file_contents.h"
#include "fixtures/full_settings.h"
#include "fixtures/temp_dir.h"
#include "gfx/gfx_test_support.h" // starts the graphics library for the machine
#include "machine/qj47r.h"
#include "platform/settings_store.h"
#include "platform_qt/message_box.h"
#include "ui/app/app_windows.h"
#include "ui/app/config_form.h"
#include "ui/app/debug_form.h"

#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;

class MainSettingsTest : public ::testing::Test {
  protected:
    void TearDown() override {
        Windows.reset();
        SetSettingsFolder("");
    }
    // The eight windows on the fixture ROMs, shown, with message boxes recorded.
    void ShowWindows() { ShowWindows(Settings.Path.string()); }
    void ShowWindows(const std::string& settingsFolder) {
        SetSettingsFolder(settingsFolder);
        Windows.emplace(TMainFormSetup{fixtures::FixtureRoms(), false});
        ASSERT_NE(Machine, nullptr);
        MainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    }
    // The box comes once the window is exposed: a moment after the show (an
    // offscreen window is exposed at once, so 200 ms are ample for a box that
    // should not come).
    void WaitForBoxes(int ms = 2000) {
        for (int waited = 0; waited < ms && Boxes.Shown().empty(); waited += 10)
            QTest::qWait(10);
    }

    // Opens the options window from the menu, runs `inside` while it is open
    // and closes it with OK, or without.
    static void InOptions(const std::function<void()>& inside, bool ok) {
        bool ran = false;
        QTimer::singleShot(0, ConfigForm, [&] {
            inside();
            ran = true;
            ok ? ConfigForm->accept() : ConfigForm->reject();
        });
        MainForm->Options1->trigger();
        EXPECT_TRUE(ran);
    }
    // The note of the options window, "" while it is hidden; the window holds
    // it between the speed group and the OK button, and is as large as it
    // first was without it.
    static QString Note() {
        const TConfigForm& f = *ConfigForm;
        EXPECT_EQ(f.NoteIcon->isVisible(), f.NoteText->isVisible());
        if (!f.NoteText->isVisible()) {
            EXPECT_EQ(f.size(), QSize(424, 327));
            EXPECT_EQ(f.BtnOK->y(), 292);
            return {};
        }
        EXPECT_LT(f.GrpSpeed->geometry().bottom(), f.NoteText->y());
        EXPECT_GE(f.NoteText->height(), f.NoteText->heightForWidth(f.NoteText->width())) << "the whole text";
        EXPECT_LT(f.NoteText->geometry().bottom(), f.BtnOK->y());
        EXPECT_LT(f.BtnOK->geometry().bottom(), f.height());
        return f.NoteText->text();
    }

    fixtures::TempDir Settings;
    platform_qt::ScopedMessageBoxRecorder Boxes;
    std::optional<TAppWindows> Windows;
};

TEST_F(MainSettingsTest, AnUnreadableFileIsToldOnceOnTheFirstShow) {
    const std::string file = Settings.File("qj47r.ini");
    fs::create_directory(file); // a folder in the file's place
    ShowWindows();
    WaitForBoxes();
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    const auto& box = Boxes.Shown()[0];
    EXPECT_EQ(box.text, QString::fromStdString("The settings could not be read from " + file +
                                               ": it is a folder.\nThe emulator runs on its default "
                                               "settings and leaves the file as it is."));
    EXPECT_EQ(box.text.toStdString(), Machine->SettingsProblem());
    EXPECT_EQ(box.caption, ApplicationTitle);
    EXPECT_EQ(box.flags, platform_qt::MB_OK | platform_qt::MB_ICONEXCLAMATION);
    EXPECT_TRUE(DebugForm->CPUTimer.Enabled()) << "the emulation runs all the same";

    // Shown again from the program: FormShow runs again, the box does not.
    MainForm->hide();
    Boxes.Clear();
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    WaitForBoxes(200);
    EXPECT_EQ(Boxes.Shown().size(), 0u);
}

TEST_F(MainSettingsTest, AReadableFileShowsNoMessage) {
    ShowWindows();
    WaitForBoxes(200);
    EXPECT_TRUE(fs::is_regular_file(Settings.File("qj47r.ini")));
    EXPECT_EQ(Boxes.Shown().size(), 0u);
}

// The options window tells of a change the settings file cannot keep while it
// is ticked, and again when it opens with it; the change holds for the run,
// and the end names it in one box. A change the file can take is saved, and
// a run that changes nothing ends without a box, whatever the file.
TEST_F(MainSettingsTest, TheOptionsWindowAndTheEndTellOfAChangeNotKept) {
    const std::string all =
        fixtures::SettingsHeader + "RamExpansion=TRUE\nGraphics1=TRUE\nGraphics2=TRUE\nScanDouble=TRUE\n";
    struct Place {
        std::string Folder, Reason; // Reason "" when the change is kept
    };
    const struct {
        const char* What;
        std::function<Place(const fs::path& dir)> Make;
        bool StartBox; // the start tells of a file it cannot read
    } cases[] = {
        {"a file of 65536 bytes",
         [&](const fs::path& dir) {
             fixtures::SpitText((dir / "qj47r.ini").string(), fixtures::PaddedSettings(all, 65536));
             return Place{dir.string(),
                          "the file would be larger than 65536 bytes, the most a settings file may "
                          "hold, so it is left as it is"};
         },
         false},
        {"a file of 65537 bytes, not read",
         [&](const fs::path& dir) {
             fixtures::SpitText((dir / "qj47r.ini").string(), fixtures::PaddedSettings(all, 65537));
             return Place{dir.string(), "the file could not be read when the emulator started (the file is "
                                        "larger than 65536 bytes), so it is left as it is"};
         },
         true},
        {"a folder that cannot be made",
         [](const fs::path& dir) {
             fixtures::SpitText((dir / "blocked").string(), "x"); // a plain file: no folder can be made in it
             const std::string folder = (dir / "blocked" / "config").string();
             return Place{folder, "the folder " + folder + " cannot be created: Not a directory"};
         },
         false},
        {"a file that takes the change",
         [](const fs::path& dir) {
             return Place{dir.string(), ""};
         },
         false},
    };
    for (const auto& c : cases)
        for (const bool change : {true, false}) {
            SCOPED_TRACE(std::string(c.What) + (change ? ", RAM expansion turned off" : ", nothing changed"));
            fixtures::TempDir dir;
            const Place place = c.Make(dir.Path);
            const std::string file = place.Folder + "/qj47r.ini";
            ShowWindows(place.Folder);
            WaitForBoxes(c.StartBox ? 2000 : 200);
            EXPECT_EQ(Boxes.Shown().size(), c.StartBox ? 1u : 0u);
            Boxes.Clear();
            const QString note =
                place.Reason.empty()
                    ? QString()
                    : QString::fromStdString("This change cannot be saved to " + file + ": " + place.Reason +
                                             ".\nIt holds for this run only.");
            InOptions(
                [&] {
                    EXPECT_EQ(Note(), "");
                    if (!change) return;
                    QTest::mouseClick(ConfigForm->RamExp, Qt::LeftButton);
                    EXPECT_EQ(Note(), note);
                    QTest::mouseClick(ConfigForm->RamExp, Qt::LeftButton);
                    EXPECT_EQ(Note(), "") << "ticked back as the file holds it";
                    QTest::mouseClick(ConfigForm->RamExp, Qt::LeftButton);
                },
                true);
            EXPECT_EQ(Machine->Settings().RamExpansion, change ? 0 : 1) << "the change holds for this run";
            if (change) InOptions([&] { EXPECT_EQ(Note(), note); }, false);
            EXPECT_EQ(Boxes.Shown().size(), 0u) << "told in the window, not in a box";

            MainForm->close();
            if (change && !place.Reason.empty()) {
                ASSERT_EQ(Boxes.Shown().size(), 1u);
                EXPECT_EQ(Boxes.Shown()[0].caption, "Save Settings");
                EXPECT_EQ(Boxes.Shown()[0].text,
                          QString::fromStdString("The settings could not be saved to " + file + ": " +
                                                 place.Reason +
                                                 ".\nYour setting of RamExpansion is not kept."));
            } else {
                EXPECT_EQ(Boxes.Shown().size(), 0u);
            }
            if (place.Reason.empty()) {
                EXPECT_EQ(fixtures::SlurpText(file),
                          fixtures::SettingsHeader + (change ? "RamExpansion=FALSE" : "RamExpansion=TRUE") +
                              "\nGraphics1=TRUE\nGraphics2=TRUE\nScanDouble=TRUE\n");
            }
            Windows.reset();
            Boxes.Clear();
        }
}

} // namespace
