/*
 * Checks the document-view record. A fresh TPDFDocView starts with layout and mode 0, an open
 * action with zoom -1 and dest type 0, and every viewer-preference flag false. SetValues stores
 * its eight arguments in declared order. Assign copies values into the target's existing
 * open-action and preference sub-records. Assign from any object that is not the same record type
 * leaves every field unchanged.
 */
#include <gtest/gtest.h>

#include "records/PDFView.h"

namespace {

// An unrelated TPersistent subclass, used only as a source of the wrong type for Assign.
class TOther : public TPersistent {};

TEST(DocView, StartsWithEveryOptionUnset) {
    const TPDFDocView view;
    EXPECT_EQ(view.PageLayout, 0);
    EXPECT_EQ(view.PageMode, 0);
    EXPECT_EQ(view.OpenAction().Zoom, -1.0);
    EXPECT_EQ(view.OpenAction().DestType, 0);
    const TPDFViewerPreferences& prefs = view.ViewerPreferences();
    EXPECT_FALSE(prefs.HideToolbar || prefs.HideMenubar || prefs.HideWindowUI || prefs.FitWindow ||
                 prefs.CenterWindow || prefs.DirectionR2L || prefs.DisplayDocTitle);
    EXPECT_EQ(prefs.NonFullScreenPageMode, 0);
}

TEST(ViewerPreferences, SetValuesStoresEachFieldInOrder) {
    TPDFViewerPreferences prefs;
    // One field true at a time catches arguments stored in the wrong field.
    for (int field = 0; field < 7; ++field) {
        // Field k gets true only when k equals field, and the page mode gets field itself. So pass
        // 3 expects FitWindow alone to be true and NonFullScreenPageMode to be 3.
        prefs.SetValues(field == 0, field == 1, field == 2, field == 3, field == 4, field == 5,
                        field == 6, static_cast<std::uint8_t>(field));
        const bool stored[] = {prefs.HideToolbar,    prefs.HideMenubar,  prefs.HideWindowUI,
                               prefs.FitWindow,      prefs.CenterWindow, prefs.DirectionR2L,
                               prefs.DisplayDocTitle};
        for (int k = 0; k < 7; ++k) EXPECT_EQ(stored[k], k == field) << field << "/" << k;
        EXPECT_EQ(prefs.NonFullScreenPageMode, field);
    }
}

TEST(DocView, AssignCopiesValuesIntoItsOwnSubRecords) {
    TPDFDocView source;
    source.PageLayout = 3;
    source.PageMode = 4;
    source.OpenAction().Zoom = 1.5;
    source.OpenAction().DestType = 1;
    source.ViewerPreferences().SetValues(true, false, true, false, true, false, true, 2);

    TPDFDocView target;
    // These addresses are taken before Assign. Comparing them afterwards shows that Assign fills
    // the existing sub-records rather than replacing them with the source's.
    TPDFOpenAction* const ownAction = &target.OpenAction();
    TPDFViewerPreferences* const ownPrefs = &target.ViewerPreferences();
    target.Assign(source);

    EXPECT_EQ(target.PageLayout, 3);
    EXPECT_EQ(target.PageMode, 4);
    EXPECT_EQ(&target.OpenAction(), ownAction);
    EXPECT_EQ(&target.ViewerPreferences(), ownPrefs);
    EXPECT_EQ(target.OpenAction().Zoom, 1.5);
    EXPECT_EQ(target.OpenAction().DestType, 1);
    EXPECT_TRUE(target.ViewerPreferences().HideToolbar);
    EXPECT_FALSE(target.ViewerPreferences().HideMenubar);
    EXPECT_TRUE(target.ViewerPreferences().DisplayDocTitle);
    EXPECT_EQ(target.ViewerPreferences().NonFullScreenPageMode, 2);

    // The copies are values: changing the source afterwards leaves the target.
    source.OpenAction().Zoom = 8;
    source.ViewerPreferences().HideToolbar = false;
    EXPECT_EQ(target.OpenAction().Zoom, 1.5);
    EXPECT_TRUE(target.ViewerPreferences().HideToolbar);
}

TEST(ViewRecords, AssignFromAnotherClassChangesNothing) {
    const TOther other;
    TPDFDocView view;
    view.PageLayout = 2;
    view.OpenAction().DestType = 7;
    view.ViewerPreferences().FitWindow = true;

    // None of these calls throws, and the checks below show each wrong-typed source is ignored
    // outright rather than partly copied.
    EXPECT_NO_THROW(view.Assign(other));
    EXPECT_NO_THROW(view.OpenAction().Assign(other));
    EXPECT_NO_THROW(view.ViewerPreferences().Assign(other));
    // A sub-record is not a TPDFDocView either.
    EXPECT_NO_THROW(view.Assign(view.OpenAction()));
    EXPECT_NO_THROW(view.OpenAction().Assign(view.ViewerPreferences()));

    EXPECT_EQ(view.PageLayout, 2);
    EXPECT_EQ(view.OpenAction().DestType, 7);
    // Zoom keeps its initial -1, so assigning preferences to the open action copied nothing
    // either.
    EXPECT_EQ(view.OpenAction().Zoom, -1.0);
    EXPECT_TRUE(view.ViewerPreferences().FitWindow);
}

}  // namespace
