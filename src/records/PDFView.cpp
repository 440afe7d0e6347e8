/*
 * Copies the viewer presentation records from one another. Each Assign accepts only its own class
 * and copies field values; TPDFDocView's Assign also copies into the open action and viewer
 * preferences that its constructor allocates.
 */
#include "records/PDFView.h"

void TPDFOpenAction::Assign(const TPersistent& Source) {
    const auto* source = dynamic_cast<const TPDFOpenAction*>(&Source);
    // dynamic_cast gives null for a source of another class, so the record is left as it was.
    if (source == nullptr) return;
    Zoom = source->Zoom;
    DestType = source->DestType;
}

void TPDFViewerPreferences::SetValues(bool hideToolbar, bool hideMenubar, bool hideWindowUI,
                                      bool fitWindow, bool centerWindow, bool directionR2L,
                                      bool displayDocTitle, std::uint8_t nonFullScreenPageMode) {
    HideToolbar = hideToolbar;
    HideMenubar = hideMenubar;
    HideWindowUI = hideWindowUI;
    FitWindow = fitWindow;
    CenterWindow = centerWindow;
    DirectionR2L = directionR2L;
    DisplayDocTitle = displayDocTitle;
    NonFullScreenPageMode = nonFullScreenPageMode;
}

void TPDFViewerPreferences::Assign(const TPersistent& Source) {
    const auto* source = dynamic_cast<const TPDFViewerPreferences*>(&Source);
    if (source == nullptr) return;
    // Reuses SetValues so every field is copied in one place.
    SetValues(source->HideToolbar, source->HideMenubar, source->HideWindowUI, source->FitWindow,
              source->CenterWindow, source->DirectionR2L, source->DisplayDocTitle,
              source->NonFullScreenPageMode);
}

TPDFDocView::TPDFDocView()
    : ViewerPreferences_(std::make_unique<TPDFViewerPreferences>()),
      OpenAction_(std::make_unique<TPDFOpenAction>()) {}

void TPDFDocView::Assign(const TPersistent& Source) {
    const auto* source = dynamic_cast<const TPDFDocView*>(&Source);
    if (source == nullptr) return;
    PageLayout = source->PageLayout;
    PageMode = source->PageMode;
    // Values are copied into this record's own objects; no pointer is shared with the source.
    ViewerPreferences_->Assign(*source->ViewerPreferences_);
    OpenAction_->Assign(*source->OpenAction_);
}
