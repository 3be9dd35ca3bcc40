#pragma once

#include <QObject>

namespace fenk::qtquick {

// The fixed sizes of the operator interface, read by every interface
// document as the root-context property "layout". Almost every value comes
// from the core's layout and settings constants, so the core and the
// interface share one source; the three dialog text widths (in em) are
// interface-guideline metrics held here. Every property is constant: a
// binding reads it once and no change is ever announced. GUI thread only.
class FenkQtQuickLayoutModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int standardDialogMinWidth READ standardDialogMinWidth CONSTANT)
    Q_PROPERTY(double higFocusedTaskDialogTextEmWidth READ higFocusedTaskDialogTextEmWidth CONSTANT)
    Q_PROPERTY(double higComfortableDialogTextEmWidth READ higComfortableDialogTextEmWidth CONSTANT)
    Q_PROPERTY(double higDataDialogTextEmWidth READ higDataDialogTextEmWidth CONSTANT)
    Q_PROPERTY(int operatorMinWidth READ operatorMinWidth CONSTANT)
    Q_PROPERTY(int operatorMinHeight READ operatorMinHeight CONSTANT)
    Q_PROPERTY(int defaultWidth READ defaultWidth CONSTANT)
    Q_PROPERTY(int defaultHeight READ defaultHeight CONSTANT)
    Q_PROPERTY(int audienceWindowMinWidth READ audienceWindowMinWidth CONSTANT)
    Q_PROPERTY(int audienceWindowMinHeight READ audienceWindowMinHeight CONSTANT)
    Q_PROPERTY(int audienceWindowedFallbackWidth READ audienceWindowedFallbackWidth CONSTANT)
    Q_PROPERTY(int audienceWindowedFallbackHeight READ audienceWindowedFallbackHeight CONSTANT)
    Q_PROPERTY(double grid READ grid CONSTANT)
    Q_PROPERTY(double columnPadding READ columnPadding CONSTANT)
    Q_PROPERTY(double workspaceGapBefore READ workspaceGapBefore CONSTANT)
    Q_PROPERTY(double bottomStatusStripHeight READ bottomStatusStripHeight CONSTANT)
    Q_PROPERTY(double remoteFooterMinimumHeight READ remoteFooterMinimumHeight CONSTANT)
    Q_PROPERTY(double audienceContentPadding READ audienceContentPadding CONSTANT)
    Q_PROPERTY(double audienceUpNextHeight READ audienceUpNextHeight CONSTANT)
    Q_PROPERTY(double audienceUpNextHorizontalPadding READ audienceUpNextHorizontalPadding CONSTANT)
    Q_PROPERTY(double singerColumnMinWidth READ singerColumnMinWidth CONSTANT)
    Q_PROPERTY(double queueColumnMinWidth READ queueColumnMinWidth CONSTANT)
    Q_PROPERTY(double playbackColumnMinWidth READ playbackColumnMinWidth CONSTANT)
    Q_PROPERTY(double playbackKaraokeWeight READ playbackKaraokeWeight CONSTANT)
    Q_PROPERTY(double playbackFillerWeight READ playbackFillerWeight CONSTANT)
    Q_PROPERTY(double playbackUtilityWeight READ playbackUtilityWeight CONSTANT)
    Q_PROPERTY(double playbackPanelCollapsedHeight READ playbackPanelCollapsedHeight CONSTANT)
    Q_PROPERTY(double fillerPanelTopPadding READ fillerPanelTopPadding CONSTANT)
    Q_PROPERTY(double fillerPanelBottomPadding READ fillerPanelBottomPadding CONSTANT)
    Q_PROPERTY(double fillerTransportHeight READ fillerTransportHeight CONSTANT)
    Q_PROPERTY(double fillerTransportLaneGap READ fillerTransportLaneGap CONSTANT)
    Q_PROPERTY(double fillerDeckCardHorizontalPadding READ fillerDeckCardHorizontalPadding CONSTANT)
    Q_PROPERTY(double fillerDeckProgressHeight READ fillerDeckProgressHeight CONSTANT)
    Q_PROPERTY(double fillerDialogMinHeight READ fillerDialogMinHeight CONSTANT)
    Q_PROPERTY(double fillerDialogDeckSpacing READ fillerDialogDeckSpacing CONSTANT)
    Q_PROPERTY(double fillerDialogDeckCardSpacing READ fillerDialogDeckCardSpacing CONSTANT)
    Q_PROPERTY(double fillerDialogDeckProgressHeight READ fillerDialogDeckProgressHeight CONSTANT)
    Q_PROPERTY(double soundboardTileMinWidth READ soundboardTileMinWidth CONSTANT)
    Q_PROPERTY(double soundboardTileMaxWidth READ soundboardTileMaxWidth CONSTANT)
    Q_PROPERTY(double soundboardTileMinHeight READ soundboardTileMinHeight CONSTANT)
    Q_PROPERTY(double operatorMediaFrameCornerRadius READ operatorMediaFrameCornerRadius CONSTANT)
    Q_PROPERTY(double equalizerCompactHeightThreshold READ equalizerCompactHeightThreshold CONSTANT)
    Q_PROPERTY(double equalizerMeterSpacing READ equalizerMeterSpacing CONSTANT)
    Q_PROPERTY(double equalizerMeterVerticalSpacing READ equalizerMeterVerticalSpacing CONSTANT)
    Q_PROPERTY(double equalizerHeaderMinimumHeight READ equalizerHeaderMinimumHeight CONSTANT)
    Q_PROPERTY(double equalizerCompactHeaderMinimumHeight READ equalizerCompactHeaderMinimumHeight CONSTANT)
    Q_PROPERTY(double equalizerHeatmapPadding READ equalizerHeatmapPadding CONSTANT)

public:
    FenkQtQuickLayoutModel();

    int standardDialogMinWidth() const;
    double higFocusedTaskDialogTextEmWidth() const;
    double higComfortableDialogTextEmWidth() const;
    double higDataDialogTextEmWidth() const;
    int operatorMinWidth() const;
    int operatorMinHeight() const;
    int defaultWidth() const;
    int defaultHeight() const;
    int audienceWindowMinWidth() const;
    int audienceWindowMinHeight() const;
    int audienceWindowedFallbackWidth() const;
    int audienceWindowedFallbackHeight() const;
    double grid() const;
    double columnPadding() const;
    double workspaceGapBefore() const;
    double bottomStatusStripHeight() const;
    double remoteFooterMinimumHeight() const;
    double audienceContentPadding() const;
    double audienceUpNextHeight() const;
    double audienceUpNextHorizontalPadding() const;
    double singerColumnMinWidth() const;
    double queueColumnMinWidth() const;
    double playbackColumnMinWidth() const;
    double playbackKaraokeWeight() const;
    double playbackFillerWeight() const;
    double playbackUtilityWeight() const;
    double playbackPanelCollapsedHeight() const;
    double fillerPanelTopPadding() const;
    double fillerPanelBottomPadding() const;
    double fillerTransportHeight() const;
    double fillerTransportLaneGap() const;
    double fillerDeckCardHorizontalPadding() const;
    double fillerDeckProgressHeight() const;
    double fillerDialogMinHeight() const;
    double fillerDialogDeckSpacing() const;
    double fillerDialogDeckCardSpacing() const;
    double fillerDialogDeckProgressHeight() const;
    double soundboardTileMinWidth() const;
    double soundboardTileMaxWidth() const;
    double soundboardTileMinHeight() const;
    double operatorMediaFrameCornerRadius() const;
    double equalizerCompactHeightThreshold() const;
    double equalizerMeterSpacing() const;
    double equalizerMeterVerticalSpacing() const;
    double equalizerHeaderMinimumHeight() const;
    double equalizerCompactHeaderMinimumHeight() const;
    double equalizerHeatmapPadding() const;
};

} // namespace fenk::qtquick
