#pragma once

namespace fenk::qtquick {

// Where the dialog and audience screen choices go when a monitor goes away.
struct FenkScreenRemovalPlan {
    int dialogScreenIndex = -1;
    int audienceScreenIndex = 0;
};

// Pure; any thread. `screenCount` is the count after the removal. A dialog
// monitor that no longer exists falls back to automatic placement; an
// audience monitor that no longer exists falls back to the first one.
FenkScreenRemovalPlan plannedScreenRemoval(int dialogScreenIndex, int audienceScreenIndex, int screenCount);

// Pure; any thread. The window within which an armed press of the primary
// playback control must be repeated: the platform's double-click interval,
// but never under 250 ms, which is too short to press twice on purpose.
int plannedDoubleClickWindowMilliseconds(int platformIntervalMilliseconds);

} // namespace fenk::qtquick
