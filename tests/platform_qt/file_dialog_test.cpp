// The save dialog of platform_qt, the default extension of the file dialogs
// and the icons they list files with.
#include "fixtures/qt_test_app.h"

#include "fixtures/temp_dir.h"
#include "platform_qt/open_dialog.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QFileInfo>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Builds a save dialog with one filter, written as description|pattern, a default extension and
// the temporary folder as its start.
platform_qt::TSaveDialog QjfDialog(const fixtures::TempDir& dir) {
    platform_qt::TSaveDialog save;
    save.Title = "Select Destination File";
    save.Filter = "Varnel QJF File|*.qjf";
    save.DefaultExt = "qjf";
    save.InitialDir = QString::fromStdString(dir.Path.string());
    return save;
}

std::unique_ptr<QFileDialog> QtDialog(const platform_qt::TSaveDialog& save) {
    // The caller owns the dialog that CreateFileDialog returns. Qt's widget dialog is forced so
    // that its child widgets can be found and accept can be called without a native window.
    std::unique_ptr<QFileDialog> dialog(save.CreateFileDialog(nullptr));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

// Presses the dialog's Save button, as a user would after typing the name.
void Accept(QFileDialog& dialog) { QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection); }

TEST(SaveDialogTest, ATypedNameGetsTheDefaultExtensionAndNeedNotExist) {
    fixtures::TempDir dir;
    auto dialog = QtDialog(QjfDialog(dir));
    EXPECT_EQ(dialog->windowTitle(), "Select Destination File");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
    EXPECT_TRUE(dialog->isSizeGripEnabled());
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    // The filter's text before the bar is shown as the type name.
    EXPECT_EQ(types->currentText(), "Varnel QJF File");

    dialog->show();
    // The name is typed without a suffix. Accepting adds the default extension, and in AnyFile
    // mode a file that does not exist yet is taken.
    dialog->selectFile("game");
    Accept(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->selectedFiles(), QStringList({QString::fromStdString(dir.File("game.qjf"))}));
}

TEST(SaveDialogTest, AnExistingFileIsChosenOnlyWhenTheUserAgreesToReplaceIt) {
    fixtures::TempDir dir;
    std::ofstream(dir.File("old.qjf")) << "x";
    // On No the dialog ends rejected; on Yes it ends accepted with the old file.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        auto dialog = QtDialog(QjfDialog(dir));
        dialog->show();
        dialog->selectFile("old.qjf");
        QString question;
        // Accept blocks in the overwrite question's modal loop. This zero-delay timer runs inside
        // that loop, reads the question and clicks the answer. With no modal box it does nothing,
        // so the question stays empty and the check below fails.
        QTimer::singleShot(0, dialog.get(), [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            question = box->text();
            box->button(answer)->click();
        });
        Accept(*dialog);
        EXPECT_TRUE(question.contains("old.qjf")) << question.toStdString();
        EXPECT_EQ(dialog->result(), answer == QMessageBox::Yes ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(SaveDialogTest, ExecuteTakesTheChosenNameAndKeepsTheOldOneWhenCancelled) {
    fixtures::TempDir dir;
    platform_qt::TSaveDialog save = QjfDialog(dir);
    save.FileName = "old.qjf";
    std::optional<QString> answer;
    QString title;
    bool forSaving = false;
    // The fake records what it was shown and returns the prepared answer. The previous presenter
    // is restored at the end so other tests are not affected.
    auto previous = platform_qt::SetOpenDialogPresenter([&](QWidget*, const platform_qt::TOpenDialog& d) {
        title = d.Title;
        forSaving = d.ForSaving;
        return answer;
    });
    // An empty answer counts as cancelling: Execute returns false and the old name stays.
    EXPECT_FALSE(save.Execute(nullptr));
    EXPECT_EQ(save.FileName, "old.qjf");
    answer = "/tapes/new.qjf";
    EXPECT_TRUE(save.Execute(nullptr));
    EXPECT_EQ(save.FileName, "/tapes/new.qjf");
    EXPECT_EQ(title, "Select Destination File");
    EXPECT_TRUE(forSaving);
    platform_qt::SetOpenDialogPresenter(previous);
}

// The suffix comes only from DefaultExt, never from the filter's pattern.
TEST(OpenDialogTest, TheDefaultExtensionIsTheDialogsSuffix) {
    platform_qt::TOpenDialog open;
    open.Filter = "WAV File|*.wav";
    std::unique_ptr<QFileDialog> dialog(open.CreateFileDialog(nullptr));
    EXPECT_EQ(dialog->defaultSuffix(), "");
    open.DefaultExt = "wav";
    dialog.reset(open.CreateFileDialog(nullptr));
    EXPECT_EQ(dialog->defaultSuffix(), "wav");
}

// What this process has read from files so far, in bytes (rchar).
std::uint64_t BytesRead() {
    // On Linux each line holds a name and a count; rchar counts every byte read through read
    // calls, cached or not.
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    // A failed read ends the loop. If rchar never appears, the test fails and the function returns
    // 0.
    while (io >> name >> value)
        if (name == "rchar:") return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// The head starts with an executable's magic bytes followed by 8 KiB of zeros, so a provider that
// sniffs content would read about 8 KiB per file.
TEST(OpenDialogTest, ItListsFilesWithIconsAndTypesThatNeverReadThem) {
    fixtures::TempDir dir;
    // Files whose names say nothing of their type, as in a build's folder:
    // Qt's own icons and types read their heads to tell it.
    const std::string head = std::string("\x7f"
                                         "ELF\x02\x01\x01") +
                             std::string(8192, '\0');
    for (const char* name : {"program", "other", "GAME.QJF"})
        std::ofstream(dir.Path / name, std::ios::binary) << head;
    const auto info = [&](const char* name) {
        return QFileInfo(QString::fromStdString((dir.Path / name).string()));
    };

    QAbstractFileIconProvider qts;
    (void)qts.type(info("other")); // the type database itself read once
    // The first lookup is made before this count, so loading the type database is not counted.
    std::uint64_t before = BytesRead();
    (void)qts.type(info("program"));
    // (Reading /proc/self/io counts too: a hundred bytes or so.)
    ASSERT_GE(BytesRead() - before, head.size())
        << "Qt's own types no longer read a file: nothing to tell apart";

    // Only the first icon is made outside the count, for the same reason.
    const QAbstractFileIconProvider& icons = platform_qt::FileDialogIcons();
    (void)icons.icon(info("other")); // the style's icons made once
    before = BytesRead();
    for (const char* name : {"program", "GAME.QJF"}) {
        EXPECT_FALSE(icons.icon(info(name)).isNull()) << name;
        (void)icons.type(info(name));
    }
    // The platform's provider reads less than an eighth of a head, about 1 KiB, leaving room for
    // the /proc reads themselves.
    EXPECT_LT(BytesRead() - before, head.size() / 8);
    // Types come from names alone: an upper-case suffix gives the QJF type, a name with no suffix
    // gives plain File, and a folder gives Folder.
    EXPECT_EQ(icons.type(info("GAME.QJF")), "QJF File");
    EXPECT_EQ(icons.type(info("program")), "File");
    EXPECT_EQ(icons.type(QFileInfo(QString::fromStdString(dir.Path.string()))), "Folder");

    platform_qt::TOpenDialog open;
    open.InitialDir = QString::fromStdString(dir.Path.string());
    std::unique_ptr<QFileDialog> dialog(open.CreateFileDialog(nullptr));
    // Dialogs get the same shared provider object, not a copy.
    EXPECT_EQ(dialog->iconProvider(), &icons);
}

} // namespace
