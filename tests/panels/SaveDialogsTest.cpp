/*
 * Tests the plug-in's main save-preset and chord-memory save dialogs in two ways. The fixture's
 * scripted backend (`dialogs`) records each modal run and answers it with presses set up
 * beforehand. `SessionBackend` instead drives the `DialogSession` that the X11 window uses, with
 * key presses, clicks and painting, so typing, focus and list picking are checked without a
 * window. The fixture writes existing user files first, so some typed names meet the overwrite
 * question. Tests that install `SessionBackend` put the scripted backend back at their end,
 * because the fixture's `dialogs` is otherwise expected to answer.
 */
#include "PanelsFixture.h"

#include "PresetBoxes.h"
#include "PresetFile.h"
#include "PresetUtil.h"
#include "SaveDialogs.h"
#include "X11Dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The alert text that `view->alerts` must hold when a chosen name meets an existing file; tests
// compare the whole alert list against it.
const std::string kAsked = "File exists!\nDo you want to overwrite the existing file?";

// The path is relative to the user preset folder and includes the type folder, such as "2
// lead/Bass Deep.k2z".
bool userFileExists(const std::string& relative) {
    return fs::exists(testsupport::root() + "presets/User/" + relative);
}

// A user at the dialog through the session the X11 window uses, without a window.
struct SessionBackend : DialogBackend {
    // Runs once for each modal run, with the dialog handle and a session built for that run; it
    // must be set before the show call, since `RunModal` calls it unguarded.
    std::function<void(HWND, DialogSession&)> act;
    // Stays null unless a test supplies one; only the clipboard test sets it.
    TextClipboard* clipboard = nullptr;
    void RunModal(HWND dialog) override {
        // The session lives only for this call, so state such as focus or an open list does not
        // carry over between runs.
        DialogSession session(dialog, clipboard);
        act(dialog, session);
    }
};

// A press of the main button in an edit, on the character boundary at position of its line.
void clickAt(DialogSession& s, HWND edit, std::size_t line, std::size_t position, int clickCount = 1,
             unsigned modifiers = 0) {
    int x, y, w, h;
    s.TextArea(edit, &x, &y, &w, &h);
    const TextEditModel* model = s.Edit(edit);
    s.Click(x + model->XOf(line, position),
            y + int(line - std::size_t(model->FirstVisibleLine())) * model->LineHeight() + 2, clickCount,
            modifiers);
}

// `SetUp` writes the files with content "old" before the plug-in and editor exist, so that an
// overwrite can be told apart from a fresh file by its content.
class SaveDialogs : public HalvoEditorTest {
protected:
    void SetUp() override {
        HalvoEditorTest::SetUp();
        // The file that the typed name "Bass: Deep" with type "2 lead" saves over in the overwrite
        // case.
        testsupport::writeFile("presets/User/2 lead/Bass Deep.k2z", "old");
        testsupport::writeFile("presets/User/4 misc/Bas.k2z", "old");
        // The two chord-memory files the chord dialog cases type: "Abc" and, cleaned, "Wide:
        // Fifths".
        testsupport::writeFile("presets/chordmemory/User/Abc.cmb", "old");
        testsupport::writeFile("presets/chordmemory/User/Wide Fifths.cmb", "old");
        makePlug();
        openEditor();
    }
};

// The dialog's texts come from the plug-in's preset fields, filled here before the show call, and
// its type list starts on row 0.
TEST_F(SaveDialogs, MainDialogOpensCentredWithThePresetTextsAndTheFirstType) {
    PresetFile::fillField(plug->presetName, Halvo::kPresetNameSize, "Deep");
    PresetFile::fillField(plug->presetAuthor, Halvo::kPresetAuthorSize, "Halvo");
    PresetFile::fillField(plug->presetDescription, Halvo::kPresetDescriptionSize, "Low");
    PresetFile::fillField(plug->presetUsage, Halvo::kPresetUsageSize, "Hold");
    // No press is scripted, so the run ends cancelled; the run is still recorded, with what the
    // dialog opened with.
    EXPECT_EQ(plug->showSavePresetDialog(), IDCANCEL);
    ASSERT_EQ(dialogs.runs.size(), 1u);
    const ScriptedDialogs::Run& run = dialogs.runs[0];
    EXPECT_EQ(run.title, "Save preset");
    EXPECT_EQ(std::vector<int>({run.width, run.height}), std::vector<int>({396, 468}));
    EXPECT_TRUE(run.centred);
    EXPECT_EQ(run.lists.at(IDC_PRESET_TYPE),
              (std::vector<std::string>{"1 bass", "2 lead", "3 rhythm", "4 misc"}));
    EXPECT_EQ(run.selected.at(IDC_PRESET_TYPE), 0);
    EXPECT_EQ(run.opened.at(IDC_PRESET_NAME), "Deep");
    EXPECT_EQ(run.opened.at(IDC_PRESET_AUTHOR), "Halvo");
    EXPECT_EQ(run.opened.at(IDC_PRESET_DESCRIPTION), "Low");
    EXPECT_EQ(run.opened.at(IDC_PRESET_USAGE), "Hold");
    EXPECT_EQ(run.opened.at(IDOK), "&OK");

    // A press is set up before the show call that consumes it, here cancelling the chord dialog's
    // run.
    dialogs.Press(IDCANCEL);
    EXPECT_EQ(plug->showSaveCMPresetDialog(), IDCANCEL);
    EXPECT_EQ(std::vector<int>({dialogs.runs[1].width, dialogs.runs[1].height}),
              std::vector<int>({396, 126}));
    // The box's placeholder "------" is no name: the field starts empty, so what the user types
    // is the whole name.
    EXPECT_EQ(plug->getChordMemoryPresetBox()->getShownName(), PresetBoxBase::kNoPresetName);
    // The field is empty even though the box shows its placeholder name.
    EXPECT_EQ(dialogs.runs[1].opened.at(IDC_CM_PRESET_NAME), "");
    // A name the box shows is offered.
    plug->getChordMemoryPresetBox()->setCurrentPresetName("Wide Fifths");
    // The name is set on the box before this run, so the run opens with it.
    dialogs.Press(IDCANCEL);
    EXPECT_EQ(plug->showSaveCMPresetDialog(), IDCANCEL);
    EXPECT_EQ(dialogs.runs[2].opened.at(IDC_CM_PRESET_NAME), "Wide Fifths");
}

// Each case types a name with a type and presses OK, then checks whether the overwrite question
// came, whether the dialog stayed open after the press, and what got saved. Cases run in order on
// one fixture, so each resets the alerts, the queued answers and the plug-in's name.
TEST_F(SaveDialogs, MainDialogFlowsWithTheOverwriteQuestion) {
    struct Case {
        const char* name;
        const char* typed;
        int type;
        std::vector<std::string> answers;
        bool asked;
        bool ends;
        const char* file;
    } cases[] = {
        {"declining keeps it open", "Bass: Deep", 0, {"Cancel"}, true, false, nullptr},
        {"no answer keeps it open", "Bass: Deep", 0, {}, true, false, nullptr},
        {"a short name stays open after agreeing", "Bas", 0, {"OK"}, true, false, nullptr},
        {"agreeing saves over the cleaned name", "Bass: Deep", 1, {"OK"}, true, true, "2 lead/Bass Deep.k2z"},
        {"a new name saves without a question", "Fresh Lead", 2, {}, false, true, "3 rhythm/Fresh Lead.k2z"},
    };
    // `answers` is what the user gives the alert, in order; an empty list leaves it unanswered,
    // which acts like declining. `file` is set only where a save must have written that path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->alerts.clear();
        // Answers are queued before the run because the alert is raised while the dialog is still
        // open.
        view->alertAnswers.assign(c.answers.begin(), c.answers.end());
        // "before" shows whether the dialog copied its fields back: it stays unless the dialog
        // ended with OK.
        PresetFile::fillField(plug->presetName, Halvo::kPresetNameSize, "before");
        dialogs.Select(IDC_PRESET_TYPE, c.type);
        dialogs.SetText(IDC_PRESET_NAME, c.typed);
        dialogs.SetText(IDC_PRESET_AUTHOR, "Me");
        dialogs.Press(IDOK);
        const int result = plug->showSavePresetDialog();
        const ScriptedDialogs::Run& run = dialogs.runs.back();
        // The alert appears exactly once when asked, and never for a fresh name such as "Fresh
        // Lead".
        EXPECT_EQ(view->alerts, c.asked ? std::vector<std::string>{kAsked} : std::vector<std::string>{});
        // One entry per press: `true` means the dialog was still open after OK, as for a decline
        // or the short name "Bas".
        EXPECT_EQ(run.openAfterPress, std::vector<bool>{!c.ends});
        EXPECT_EQ(result, c.ends ? IDOK : IDCANCEL);
        EXPECT_EQ(std::string(plug->presetName), c.ends ? c.typed : "before");
        if (c.file) {
            EXPECT_TRUE(userFileExists(c.file));
            // Content other than "old" proves the existing file was written over, not left alone.
            EXPECT_NE(testsupport::readFile(std::string("presets/User/") + c.file), "old");
            EXPECT_EQ(std::string(plug->presetAuthor), "Me");
        }
    }
}

// The main name field holds 31 bytes. Thirty 'a's plus the two bytes of é make 32, so é would
// straddle the limit and is dropped whole, leaving 30 'a's and no trailing "zz".
TEST_F(SaveDialogs, NamesAreCutToTheirFieldsAtACharacterBoundary) {
    // 30 letters and a two-byte character across the 31-byte limit of the main dialog's name.
    const std::string main = std::string(30, 'a') + "\xC3\xA9" + "zz";
    dialogs.SetText(IDC_PRESET_NAME, main);
    dialogs.Press(IDOK);
    ASSERT_EQ(plug->showSavePresetDialog(), IDOK);
    // The cut name is also the file name under the first type, "1 bass".
    EXPECT_EQ(std::string(plug->presetName), std::string(30, 'a'));
    EXPECT_TRUE(userFileExists("1 bass/" + std::string(30, 'a') + ".k2z"));

    // 300 characters for the chord name; the box ends up showing the first 254.
    const std::string chords(300, 'c');
    dialogs.SetText(IDC_CM_PRESET_NAME, chords);
    dialogs.Press(IDC_CM_OK);
    ASSERT_EQ(plug->showSaveCMPresetDialog(), IDOK);
    EXPECT_EQ(plug->getChordMemoryPresetBox()->getShownName(), std::string(254, 'c'));
}

// Cases share the fixture and run in order: a short existing name is refused before any question,
// a decline keeps the dialog open, and an agreement saves over "Wide Fifths.cmb".
TEST_F(SaveDialogs, ChordDialogTestsTheLengthBeforeAsking) {
    struct Case {
        const char* name;
        const char* typed;
        std::vector<std::string> answers;
        bool asked;
        bool ends;
    } cases[] = {
        {"a short existing name stays open unasked", "Abc", {"OK"}, false, false},
        {"declining keeps it open", "Wide: Fifths", {"Cancel"}, true, false},
        {"agreeing saves", "Wide: Fifths", {"OK"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->alerts.clear();
        view->alertAnswers.assign(c.answers.begin(), c.answers.end());
        dialogs.SetText(IDC_CM_PRESET_NAME, c.typed);
        dialogs.Press(IDC_CM_OK);
        // `ends` maps to the dialog's result: IDOK only where the save went through.
        EXPECT_EQ(plug->showSaveCMPresetDialog(), c.ends ? IDOK : IDCANCEL);
        EXPECT_EQ(view->alerts, c.asked ? std::vector<std::string>{kAsked} : std::vector<std::string>{});
        EXPECT_EQ(dialogs.runs.back().openAfterPress, std::vector<bool>{!c.ends});
    }
    // After the loop, the name the box shows is the typed text, colon included, while the file
    // took the cleaned name.
    EXPECT_EQ(plug->getChordMemoryPresetBox()->getShownName(), "Wide: Fifths");
    EXPECT_NE(testsupport::readFile("presets/chordmemory/User/Wide Fifths.cmb"), "old");
}

// A plain file put where the "1 bass" folder was makes the save fail; the user sees a message and
// the dialog keeps the typed name.
TEST_F(SaveDialogs, AFailedSaveSaysSoAndKeepsTheDialogOpen) {
    std::error_code ec;
    // The error code keeps a missing folder from throwing.
    fs::remove_all(testsupport::root() + "presets/User/1 bass", ec);
    testsupport::writeFile("presets/User/1 bass", "a file where the folder was");
    // Answers the failure message, so the run continues instead of waiting.
    view->alertAnswers.push_back("OK");
    dialogs.SetText(IDC_PRESET_NAME, "Lost Bass");
    dialogs.Press(IDOK);
    EXPECT_EQ(plug->showSavePresetDialog(), IDCANCEL);
    EXPECT_EQ(view->alerts, std::vector<std::string>{"\nThe preset could not be saved."});
    EXPECT_EQ(dialogs.runs.back().openAfterPress, std::vector<bool>{true});
    // `last` holds the field texts at the end of the run, so the typed name survived the failed
    // save.
    EXPECT_EQ(dialogs.runs.back().last.at(IDC_PRESET_NAME), "Lost Bass");
}

// Drives the main dialog as a user would: click the type list, pick row 2, tab through the fields,
// type, and use Ctrl+Return and Backspace. It then saves, and does the same with the chord dialog.
TEST_F(SaveDialogs, TheWindowsKeysAndClicksDriveTheDialog) {
    SessionBackend user;
    SetDialogBackend(view, &user);
    user.act = [](HWND dialog, DialogSession& s) {
        // The type list has the focus first; a click opens it and a click on a row picks it.
        HWND types = GetDlgItem(dialog, IDC_PRESET_TYPE);
        EXPECT_EQ(s.Focus(), types);
        // A click 5 pixels inside the closed list opens it.
        s.Click(types->x + 5, types->y + 5);
        EXPECT_TRUE(s.ListOpen());
        // The rows are drawn below the closed box, `kListRowHeight` apart; two row heights plus 3
        // pixels under its bottom lands in row 2, "3 rhythm".
        s.Click(types->x + 5, types->y + types->h + 2 * DialogSession::kListRowHeight + 3);
        EXPECT_FALSE(s.ListOpen());
        EXPECT_EQ(SendMessage(types, CB_GETCURSEL, 0, 0), 2);
        s.Press(DialogSession::Key::kTab);
        EXPECT_EQ(s.Focus(), GetDlgItem(dialog, IDC_PRESET_NAME));
        // A line feed only where the edit takes it.
        s.Type("Rolling\n Bass");
        // The line feed typed into the single-line name is dropped, as `presetName` "Rolling Bass"
        // shows, and focus stays on the name until this Tab.
        s.Press(DialogSession::Key::kTab);
        s.Press(DialogSession::Key::kTab);
        EXPECT_EQ(s.Focus(), GetDlgItem(dialog, IDC_PRESET_DESCRIPTION));
        s.Type("Low");
        s.Press(DialogSession::Key::kCtrlReturn);
        s.Type("and slow");
        // Removes the last typed character, so the description ends in "and slo".
        s.Press(TextEditModel::Key::kBackspace);
        // Paints the dialog into a bitmap the size of its window and writes it out as a PNG
        // picture of the state.
        LICE_MemBitmap window(dialog->w, dialog->h);
        s.Paint(&window);
        EXPECT_TRUE(LICE_WritePNG("save-dialog.png", &window, false));
        s.Press(DialogSession::Key::kReturn);
    };
    EXPECT_EQ(plug->showSavePresetDialog(), IDOK);
    EXPECT_EQ(std::string(plug->presetName), "Rolling Bass");
    EXPECT_EQ(std::string(plug->presetDescription), "Low\nand slo");
    // Row 2 of the type list is the "3 rhythm" folder.
    EXPECT_TRUE(userFileExists("3 rhythm/Rolling Bass.k2z"));

    // Escape ends the chord dialog with IDCANCEL, so the typed "Wide Fifths" is not saved.
    user.act = [](HWND, DialogSession& s) {
        s.Type("Wide Fifths");
        s.Press(DialogSession::Key::kEscape);
    };
    EXPECT_EQ(plug->showSaveCMPresetDialog(), IDCANCEL);
    user.act = [](HWND dialog, DialogSession& s) {
        EXPECT_EQ(s.Focus(), GetDlgItem(dialog, IDC_CM_PRESET_NAME));
        // Emptying the field first makes the typed text the whole name, whatever the dialog
        // offered.
        SetDlgItemText(dialog, IDC_CM_PRESET_NAME, "");
        s.Type("Open Fifths");
        // Return presses the default button, OK.
        s.Press(DialogSession::Key::kReturn);
    };
    EXPECT_EQ(plug->showSaveCMPresetDialog(), IDOK);
    EXPECT_EQ(plug->getChordMemoryPresetBox()->getShownName(), "Open Fifths");
    // Restores the fixture's scripted backend for the view.
    SetDialogBackend(view, &dialogs);
}

// A name is mended in the middle, a long description wraps and scrolls, and text goes through the
// clipboard: the edits act as desktop text fields.
TEST_F(SaveDialogs, EditsHaveACaretASelectionAndAClipboard) {
    // Prefilled fields give the name a word to edit and the description text that later typing
    // appends to.
    PresetFile::fillField(plug->presetName, Halvo::kPresetNameSize, "Bassline One");
    PresetFile::fillField(plug->presetDescription, Halvo::kPresetDescriptionSize, "Low");
    SessionBackend user;
    MemoryClipboard clipboard;
    user.clipboard = &clipboard;
    SetDialogBackend(view, &user);
    // A long first line, then short ones.
    const std::string longLine =
        "A slow walking bass that climbs the chord tones and falls back on the root "
        "every other bar, best with a short gate\nKey: C minor\nTempo: 90\nHold: off";
    // Captures `longLine` and `clipboard` by reference; each step below checks the edits' text,
    // caret and selection directly.
    user.act = [&](HWND dialog, DialogSession& s) {
        HWND name = GetDlgItem(dialog, IDC_PRESET_NAME), author = GetDlgItem(dialog, IDC_PRESET_AUTHOR);
        HWND description = GetDlgItem(dialog, IDC_PRESET_DESCRIPTION);
        // Tab selects the whole name, which is offered as the selection.
        s.Press(DialogSession::Key::kTab);
        // Focus starts on the type list, so one Tab reaches the name; the whole name is then
        // selected and also placed in `clipboard.primary`.
        EXPECT_EQ(s.Edit(name)->SelectedText(), "Bassline One");
        EXPECT_EQ(clipboard.primary, "Bassline One");
        // A click before "One", Shift+End, and typing over it.
        clickAt(s, name, 0, 9);
        // "Bassline " is 9 characters, so position 9 puts the caret just before "One".
        EXPECT_EQ(s.Edit(name)->Caret(), 9u);
        // Shift+End selects from the caret to the end of the line, "One", so typing "Two" replaces
        // it.
        s.Press(TextEditModel::Key::kEnd, TextEditModel::kShift);
        s.Type("Two");
        EXPECT_EQ(name->text, "Bassline Two");
        // A double click selects a word, Ctrl+C copies it, and Ctrl+V puts it in another field.
        clickAt(s, name, 0, 2, 1);
        // The single click followed by one with a click count of 2 at position 2 makes a double
        // click, which selects the word around that position.
        clickAt(s, name, 0, 2, 2);
        EXPECT_EQ(s.Edit(name)->SelectedText(), "Bassline");
        s.Perform(TextCommand::kCopy);
        EXPECT_EQ(clipboard.clipboard, "Bassline");
        // The author field starts empty, so the paste makes it exactly "Bassline".
        s.Press(DialogSession::Key::kTab);
        s.Perform(TextCommand::kPaste);
        EXPECT_EQ(author->text, "Bassline");
        // A middle click pastes the selection where it clicks.
        clipboard.primary = "Halvo ";
        int x, y, w, h;
        s.TextArea(author, &x, &y, &w, &h);
        // A middle click at the text area's left edge inserts `primary` at position 0, before
        // "Bassline".
        s.MiddleClick(x, y + 2);
        EXPECT_EQ(author->text, "Halvo Bassline");
        // A long line wraps at the field's width, and the field scrolls to show the caret's line.
        s.Press(DialogSession::Key::kTab);
        EXPECT_EQ(s.Focus(), description);
        // The description already holds "Low" selected by the Tab, so typing replaces it and the
        // text equals `longLine`.
        s.Type(longLine);
        const TextEditModel* text = s.Edit(description);
        EXPECT_EQ(description->text, longLine);
        // The first line is longer than the field is wide, so the wrapped lines outnumber the
        // visible rows.
        EXPECT_GT(text->Lines().size(), std::size_t(text->VisibleLines()))
            << "it wraps into more lines than show";
        // The caret ends on the last wrapped line, and the view has scrolled down to show it.
        EXPECT_EQ(text->CaretLine(), text->Lines().size() - 1);
        EXPECT_GT(text->FirstVisibleLine(), 0) << "scrolled to the caret";
        // Every wrapped line must fit the text area's width, with 1 pixel of slack, measured as
        // the offset between its start and end positions.
        for (const TextEditModel::Line& line : text->Lines())
            EXPECT_LE(text->XOf(0, line.end) - text->XOf(0, line.begin), w + 1);
        // Ctrl+Home moves the caret to the start of the text, which scrolls back to the first
        // line.
        s.Press(TextEditModel::Key::kHome, TextEditModel::kControl);
        EXPECT_EQ(text->FirstVisibleLine(), 0);
        // Two Shift+Down presses select across lines for the painted picture below.
        s.Press(TextEditModel::Key::kDown, TextEditModel::kShift);
        s.Press(TextEditModel::Key::kDown, TextEditModel::kShift);
        LICE_MemBitmap window(dialog->w, dialog->h);
        s.Paint(&window);
        EXPECT_TRUE(LICE_WritePNG("save-dialog-editing.png", &window, false));
        // Cut and pasted back whole.
        s.Perform(TextCommand::kSelectAll);
        // Select All and Cut empty the field and put the whole text, line feeds included, on the
        // clipboard; the paste then restores it before Return saves.
        s.Perform(TextCommand::kCut);
        EXPECT_EQ(description->text, "");
        EXPECT_EQ(clipboard.clipboard, longLine);
        s.Perform(TextCommand::kPaste);
        s.Press(DialogSession::Key::kReturn);
    };
    EXPECT_EQ(plug->showSavePresetDialog(), IDOK);
    EXPECT_EQ(std::string(plug->presetName), "Bassline Two");
    EXPECT_EQ(std::string(plug->presetAuthor), "Halvo Bassline");
    // The full description survives, so its limit is at least the length of `longLine`.
    EXPECT_EQ(std::string(plug->presetDescription), longLine);
    EXPECT_TRUE(userFileExists("1 bass/Bassline Two.k2z"));
    SetDialogBackend(view, &dialogs);
}

// A click lands on the row of the open list that the window shows under the pointer.
TEST_F(SaveDialogs, AClickOnTheOpenListPicksTheRowDrawnThere) {
    // Finds where the open list is actually drawn by comparing two paintings, then clicks rows
    // measured from that point.
    SessionBackend user;
    SetDialogBackend(view, &user);
    user.act = [](HWND dialog, DialogSession& s) {
        HWND types = GetDlgItem(dialog, IDC_PRESET_TYPE);
        s.Click(types->x + 5, types->y + 5);
        ASSERT_TRUE(s.ListOpen());
        // Where the highlight moves between the first two rows, the first row is drawn.
        LICE_MemBitmap first(dialog->w, dialog->h), second(dialog->w, dialog->h);
        // The two paintings differ only in which of the first two rows is highlighted, so the
        // first differing pixel, scanning down at one x, is the top of row 0.
        SendMessage(types, CB_SETCURSEL, 0, 0);
        s.Paint(&first);
        SendMessage(types, CB_SETCURSEL, 1, 0);
        s.Paint(&second);
        EXPECT_TRUE(LICE_WritePNG("save-dialog-list.png", &second, false));
        // x sits 2 pixels inside the list's left edge, so the scan crosses the row highlight.
        const int x = types->x + 2;
        int top = -1;
        for (int y = types->y; y < dialog->h && top < 0; ++y)
            if (LICE_GetPixel(&first, x, y) != LICE_GetPixel(&second, x, y)) top = y;
        ASSERT_GE(top, 0);
        // Row 2 first, then row 0, so the second pick moves the selection back. The list is
        // reopened if the earlier pick closed it, and each click lands 1 pixel below its row's
        // top.
        for (int row : {2, 0}) {
            if (!s.ListOpen()) s.Click(types->x + 5, types->y + 5);
            s.Click(types->x + 5, top + row * DialogSession::kListRowHeight + 1);
            EXPECT_FALSE(s.ListOpen());
            EXPECT_EQ(SendMessage(types, CB_GETCURSEL, 0, 0), row);
        }
        // Escape cancels the run, so the picks are not saved.
        s.Press(DialogSession::Key::kEscape);
    };
    EXPECT_EQ(plug->showSavePresetDialog(), IDCANCEL);
    SetDialogBackend(view, &dialogs);
}

// The limit on typed text never cuts a character in half.
TEST_F(SaveDialogs, TypingStopsBeforeACharacterThatWouldPassTheLimit) {
    SessionBackend user;
    SetDialogBackend(view, &user);
    user.act = [](HWND dialog, DialogSession& s) {
        HWND name = GetDlgItem(dialog, IDC_PRESET_NAME);
        // Emptying the prefilled name makes the typed text the whole content.
        SetDlgItemText(dialog, IDC_PRESET_NAME, "");
        s.Press(DialogSession::Key::kTab);
        ASSERT_EQ(s.Focus(), name);
        // `kMaxText` - 1 letters plus the two bytes of é come to one byte past `kMaxText`, so é
        // must be refused whole rather than split.
        s.Type(std::string(DialogSession::kMaxText - 1, 'a') + "\xC3\xA9");
        EXPECT_EQ(name->text, std::string(DialogSession::kMaxText - 1, 'a'));
        s.Press(DialogSession::Key::kEscape);
    };
    EXPECT_EQ(plug->showSavePresetDialog(), IDCANCEL);
    SetDialogBackend(view, &dialogs);
}

// The dialog layer refuses an unknown resource id and a null owner, returning -1 without a
// recorded run. A drop-down built from a control list answers out-of-range requests with `CB_ERR`.
TEST(DialogLayer, RefusesWhatItCannotShow) {
    ScriptedDialogs dialogs;
    int owner = 0;
    SetDialogBackend(&owner, &dialogs);
    EXPECT_EQ(SWELL_DialogBox(saveDialogResources(), 12345, &owner, SavePreset, 0), -1);
    // `IDD_SAVE_PRESET` is a known resource, but with no owner the call still fails.
    EXPECT_EQ(SWELL_DialogBox(saveDialogResources(), IDD_SAVE_PRESET, nullptr, SavePreset, 0), -1);
    // Clears the backend for `owner` again, as `owner` only exists in this test.
    SetDialogBackend(&owner, nullptr);
    EXPECT_TRUE(dialogs.runs.empty());

    HWND__ dialog;
    dialog.isDialog = true;
    const DialogControlDef list[] = {{DialogControlKind::kDropDown, 7, "", 1, 1, 10, 10, 0}};
    // Builds the dialog's one drop-down, id 7, from its definition, scaling its rectangle by
    // `kDialogUnitScale`.
    SWELL_GenerateDialogFromList(&dialog, list, 1, kDialogUnitScale);
    HWND types = GetDlgItem(&dialog, 7);
    // An empty list has no selection, and selecting row 0 of it fails.
    EXPECT_EQ(SendMessage(types, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessage(types, CB_SETCURSEL, 0, 0), CB_ERR);
    // The first added string takes index 0; row 5 does not exist, so selecting it fails.
    EXPECT_EQ(SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<long>("one")), 0);
    EXPECT_EQ(SendMessage(types, CB_SETCURSEL, 5, 0), CB_ERR);
    char out[4] = "xyz";
    // An unknown control id returns 0 and leaves the buffer empty instead of "xyz".
    EXPECT_EQ(GetDlgItemText(&dialog, 99, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    // The drop-down's window rectangle after scaling from the definition's 1, 1, 10, 10.
    EXPECT_EQ(std::vector<int>({types->x, types->y, types->w, types->h}), std::vector<int>({2, 2, 18, 18}));
}

} // namespace
