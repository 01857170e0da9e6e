/*
 * Tests the type-to-search logic of the grids without a widget. Each call to keyPressed passes an
 * already classified key, its text, a SearchRows view of the focused column and the current row.
 * The returned SearchOutcome says whether the grid must ignore the key, restart the time-out, move
 * to a row or open the find dialog. Matching is case-insensitive on the start of a cell's text.
 * The search text takes the letter case of the cell it lands on. classifySearchKey turns a Qt key,
 * its modifiers and its text into a SearchKey.
 */
#include "ui/grid/SearchState.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace envio {
namespace {

// The focused column's texts in shown order.
class Column : public SearchRows {
public:
    explicit Column(QStringList texts) : texts_(std::move(texts)) {}
    int rowCount() const override { return static_cast<int>(texts_.size()); }
    QString displayText(int row) const override { return texts_.at(row); }

private:
    // The rows are read by index exactly as given, so a test's list order is the shown order.
    QStringList texts_;
};

// Order matters here. Row 0 begins with no "a", rows 1 to 3 begin with "a" in mixed case, and row
// 4 is the only row beginning with "b".
const Column codes({"zeta", "ABC-1", "abd", "Abx", "b"});

TEST(SearchState, TypingJumpsToTheFirstRowBeginningWithTheText) {
    SearchState s;
    // From row 0, "a" skips "zeta" and lands on row 1, the first row starting with it in any case.
    SearchOutcome o = s.keyPressed(SearchKey::Character, "a", codes, 0);
    EXPECT_TRUE(s.active());
    EXPECT_TRUE(o.consumed);
    EXPECT_TRUE(o.restartTimer);
    EXPECT_EQ(o.moveTo, 1);
    EXPECT_EQ(s.text(), "A"); // the found cell's letter case

    // "AB" still matches row 1 ("ABC-1"), so the row is kept.
    o = s.keyPressed(SearchKey::Character, "b", codes, 1);
    EXPECT_EQ(o.moveTo, 1);
    EXPECT_EQ(s.text(), "AB");

    // "abd" no longer fits row 1, so the search moves on to row 2 and takes that cell's lower
    // case.
    o = s.keyPressed(SearchKey::Character, "D", codes, 1);
    EXPECT_EQ(o.moveTo, 2);
    EXPECT_EQ(s.text(), "abd");
}

TEST(SearchState, ACharacterMatchingNoRowIsDropped) {
    SearchState s;
    s.keyPressed(SearchKey::Character, "a", codes, 0);
    s.keyPressed(SearchKey::Character, "b", codes, 1);
    // No row starts with "abq". The "q" is swallowed, so it does not reach the grid, but it is not
    // added to the text.
    const SearchOutcome o = s.keyPressed(SearchKey::Character, "q", codes, 1);
    EXPECT_TRUE(o.consumed);
    EXPECT_FALSE(o.moveTo);
    EXPECT_EQ(s.text(), "AB");
    EXPECT_TRUE(s.active());
}

TEST(SearchState, AFirstCharacterMatchingNoRowStillStartsTheSearch) {
    SearchState s;
    // Even with nothing found, the search stays open with empty text and the current row (3) is
    // left alone.
    const SearchOutcome o = s.keyPressed(SearchKey::Character, "q", codes, 3);
    EXPECT_TRUE(s.active());
    EXPECT_FALSE(o.moveTo);
    EXPECT_EQ(s.text(), "");
}

TEST(SearchState, TheTimeOutEndsTheSearch) {
    SearchState s;
    s.keyPressed(SearchKey::Character, "a", codes, 0);
    EXPECT_TRUE(s.hasTimeout());
    // Any keystroke while searching restarts it.
    EXPECT_TRUE(s.keyPressed(SearchKey::Other, "", codes, 1).restartTimer);
    s.timeoutExpired();
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.text(), "");
    // The next character starts a new search from the top.
    EXPECT_EQ(s.keyPressed(SearchKey::Character, "b", codes, 3).moveTo, 4);
}

TEST(SearchState, TheFirstCtrlFStartsAnEmptySearchWithoutTimeOutAndTheSecondOpensTheFindDialog) {
    SearchState s;
    // Ctrl+F opens a search that only a key can end, so hasTimeout stays false even after typing.
    SearchOutcome o = s.keyPressed(SearchKey::CtrlF, "", codes, 0);
    EXPECT_TRUE(o.consumed);
    EXPECT_FALSE(o.openFindDialog);
    EXPECT_TRUE(s.active());
    EXPECT_FALSE(s.hasTimeout());
    EXPECT_EQ(s.text(), "");
    o = s.keyPressed(SearchKey::Character, "a", codes, 0);
    EXPECT_EQ(o.moveTo, 1);
    EXPECT_FALSE(s.hasTimeout()) << "typing keeps the search without time-out";
    // A second Ctrl+F while the search is open closes it and asks for the find dialog instead.
    o = s.keyPressed(SearchKey::CtrlF, "", codes, 1);
    EXPECT_TRUE(o.openFindDialog);
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.text(), "");
}

TEST(SearchState, GridsWithoutIncrementalSearchOnlyOpenTheFindDialog) {
    // With false, characters are left to the grid and Ctrl+F goes straight to the dialog without
    // opening a search.
    SearchState s(false);
    EXPECT_FALSE(s.keyPressed(SearchKey::Character, "a", codes, 0).consumed);
    EXPECT_FALSE(s.active());
    const SearchOutcome o = s.keyPressed(SearchKey::CtrlF, "", codes, 0);
    EXPECT_TRUE(o.openFindDialog);
    EXPECT_FALSE(s.active());
}

TEST(SearchState, EndingKeysEndTheSearchAndKeepTheirOrdinaryEffect) {
    SearchState s;
    s.keyPressed(SearchKey::Character, "a", codes, 0);
    // Not consumed, so Return, Escape or F2 still do what the grid normally does.
    const SearchOutcome o = s.keyPressed(SearchKey::EndingKey, "", codes, 1);
    EXPECT_FALSE(o.consumed);
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.text(), "");
}

TEST(SearchState, BackspaceRemovesTheLastCharacter) {
    SearchState s;
    // Outside a search, Backspace belongs to the grid.
    EXPECT_FALSE(s.keyPressed(SearchKey::Backspace, "", codes, 0).consumed); // not searching
    s.keyPressed(SearchKey::Character, "a", codes, 0);
    s.keyPressed(SearchKey::Character, "b", codes, 1);
    EXPECT_TRUE(s.keyPressed(SearchKey::Backspace, "", codes, 1).consumed);
    EXPECT_EQ(s.text(), "A");
    s.keyPressed(SearchKey::Backspace, "", codes, 1);
    // The third Backspace meets empty text. Nothing is removed and the search stays open.
    s.keyPressed(SearchKey::Backspace, "", codes, 1);
    EXPECT_EQ(s.text(), "");
    EXPECT_TRUE(s.active());

    // One cell holding "x", a character encoded as a surrogate pair, then "y". After the paste the
    // text is 1 + 2 UTF-16 units.
    const Column wide({QString::fromUtf8("x\xF0\x9F\x98\x80y")});
    SearchState w;
    w.keyPressed(SearchKey::Character, "x", wide, 0);
    w.keyPressed(SearchKey::Paste, QString::fromUtf8("\xF0\x9F\x98\x80"), wide, 0);
    EXPECT_EQ(w.text().size(), 3);
    w.keyPressed(SearchKey::Backspace, "", wide, 0);
    EXPECT_EQ(w.text(), "x"); // the surrogate pair goes as a whole
}

TEST(SearchState, CtrlEnterFindsTheNextAndPreviousMatch) {
    // Rows 0, 2 and 3 start with "ab" in either case; rows 1 and 4 do not.
    const Column rows({"ab1", "x", "AB2", "ab3", "y"});
    SearchState s;
    s.keyPressed(SearchKey::Character, "a", rows, 0);
    s.keyPressed(SearchKey::Character, "b", rows, 0);
    // Typing at row 0 stays on row 0. FindNext looks strictly below the current row, lands on
    // "AB2" and takes its case.
    SearchOutcome o = s.keyPressed(SearchKey::FindNext, "", rows, 0);
    EXPECT_EQ(o.moveTo, 2);
    EXPECT_EQ(s.text(), "AB");
    EXPECT_EQ(s.keyPressed(SearchKey::FindNext, "", rows, 2).moveTo, 3);
    o = s.keyPressed(SearchKey::FindNext, "", rows, 3);
    // The search does not wrap around to row 0.
    EXPECT_FALSE(o.moveTo); // nothing below: the row stays
    EXPECT_TRUE(o.consumed);
    EXPECT_EQ(s.keyPressed(SearchKey::FindPrevious, "", rows, 3).moveTo, 2);
    EXPECT_EQ(s.keyPressed(SearchKey::FindPrevious, "", rows, 2).moveTo, 0);
    // Upward, the search likewise stops at the first row without wrapping.
    EXPECT_FALSE(s.keyPressed(SearchKey::FindPrevious, "", rows, 0).moveTo);
    // Not searching: the keys are the grid's.
    SearchState idle;
    EXPECT_FALSE(idle.keyPressed(SearchKey::FindNext, "", rows, 0).consumed);
}

TEST(SearchState, PasteExtendsTheSearchText) {
    SearchState s;
    // Pasting outside a search is left to the grid.
    EXPECT_FALSE(s.keyPressed(SearchKey::Paste, "ab", codes, 0).consumed); // not searching
    s.keyPressed(SearchKey::Character, "a", codes, 0);
    // "A" plus "bx" gives "Abx". Rows 1 and 2 do not begin with it, so the search lands on row 3.
    const SearchOutcome o = s.keyPressed(SearchKey::Paste, "bx", codes, 1);
    EXPECT_EQ(o.moveTo, 3);
    EXPECT_EQ(s.text(), "Abx");
}

TEST(SearchState, EmptyListFindsNothing) {
    const Column none({});
    SearchState s;
    // An empty column with no current row (-1) yields no move for typing or for either direction.
    EXPECT_FALSE(s.keyPressed(SearchKey::Character, "a", none, -1).moveTo);
    EXPECT_FALSE(s.keyPressed(SearchKey::FindNext, "", none, -1).moveTo);
    EXPECT_FALSE(s.keyPressed(SearchKey::FindPrevious, "", none, -1).moveTo);
}

TEST(SearchKeys, Classification) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        SearchKey expected;
    };
    // Plain printable keys, space included, are characters. Ctrl, Alt or Shift+Return turn them
    // into Other. Return, Enter, Escape and F2 end a search. Ctrl+Return searches forward, and
    // adding Shift searches back. Ctrl+V and Shift+Insert both paste.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", SearchKey::Character},
        {Qt::Key_A, Qt::ShiftModifier, "A", SearchKey::Character},
        {Qt::Key_Space, Qt::NoModifier, " ", SearchKey::Character},
        {Qt::Key_A, Qt::ControlModifier, "\x01", SearchKey::Other},
        {Qt::Key_A, Qt::AltModifier, "a", SearchKey::Other},
        {Qt::Key_Tab, Qt::NoModifier, "\t", SearchKey::Other},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", SearchKey::Backspace},
        {Qt::Key_Return, Qt::NoModifier, "\r", SearchKey::EndingKey},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", SearchKey::EndingKey},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", SearchKey::EndingKey},
        {Qt::Key_F2, Qt::NoModifier, "", SearchKey::EndingKey},
        {Qt::Key_Return, Qt::ShiftModifier, "\r", SearchKey::Other},
        {Qt::Key_Return, Qt::ControlModifier, "", SearchKey::FindNext},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, "", SearchKey::FindPrevious},
        {Qt::Key_F, Qt::ControlModifier, "", SearchKey::CtrlF},
        {Qt::Key_V, Qt::ControlModifier, "", SearchKey::Paste},
        {Qt::Key_Insert, Qt::ShiftModifier, "", SearchKey::Paste},
        {Qt::Key_C, Qt::ControlModifier, "", SearchKey::Other},
        {Qt::Key_Down, Qt::NoModifier, "", SearchKey::Other},
    };
    // The key is printed in hex so that a failing case can be matched against the Qt key codes.
    for (const Case& c : cases)
        EXPECT_EQ(classifySearchKey(c.key, c.modifiers, QString::fromLatin1(c.text)), c.expected)
            << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt();
}

} // namespace
} // namespace envio
