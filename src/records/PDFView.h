#pragma once
// How a viewer presents the output document when it opens it: page layout,
// page mode, the open action and the viewer preferences. With the defaults
// the catalog receives none of the entries these records control.

#include <cstdint>
#include <memory>

#include "platform/Persistent.h"

// Where and at what zoom the document opens. DestType: 0 not set, 1 /XYZ at
// Zoom, 2 /Fit, 3 /FitH, 7 /FitBH; other values give no open action.
class TPDFOpenAction : public TPersistent {
  public:
    TPDFOpenAction() = default;
    // From another TPDFOpenAction; a source of any other class changes nothing.
    void Assign(const TPersistent& Source) override;

    double Zoom = -1;
    std::uint8_t DestType = 0;
};

// Viewer window options. NonFullScreenPageMode uses the PageMode numbering and
// counts only while the document's PageMode is 4 (full screen).
class TPDFViewerPreferences : public TPersistent {
  public:
    TPDFViewerPreferences() = default;
    void SetValues(bool HideToolbar, bool HideMenubar, bool HideWindowUI, bool FitWindow,
                   bool CenterWindow, bool DirectionR2L, bool DisplayDocTitle,
                   std::uint8_t NonFullScreenPageMode);
    // From another TPDFViewerPreferences; a source of any other class
    // changes nothing.
    void Assign(const TPersistent& Source) override;

    bool HideToolbar = false;
    bool HideMenubar = false;
    bool HideWindowUI = false;
    bool FitWindow = false;
    bool CenterWindow = false;
    bool DirectionR2L = false;
    bool DisplayDocTitle = false;
    std::uint8_t NonFullScreenPageMode = 0;
};

// PageLayout: 0 not set, 1 /SinglePage, 2 /OneColumn, 3 /TwoColumnLeft,
// 4 /TwoColumnRight. PageMode: 0 and 1 not set, 2 /UseOutlines, 3 /UseThumbs,
// 4 /FullScreen. Other values give no entry.
class TPDFDocView : public TPersistent {
  public:
    TPDFDocView();
    // From another TPDFDocView: the two numbers, then the values of its
    // viewer preferences and open action (the sub-records stay this record's
    // own). A source of any other class changes nothing.
    void Assign(const TPersistent& Source) override;

    TPDFOpenAction& OpenAction() const { return *OpenAction_; }
    TPDFViewerPreferences& ViewerPreferences() const { return *ViewerPreferences_; }

    std::uint8_t PageLayout = 0;
    std::uint8_t PageMode = 0;

  private:
    // Declared in this order so that OpenAction is freed first.
    std::unique_ptr<TPDFViewerPreferences> ViewerPreferences_;
    std::unique_ptr<TPDFOpenAction> OpenAction_;
};
