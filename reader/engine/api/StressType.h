#pragma once

// The kind of a mark, as the stress table stores it and the note server
// exchanges it.
enum StressType : int {
    StressNone = -1,
    StressBookmark = 1,
    StressUnderline = 2,
    StressHighlight = 3,          // also the kind of the selection's own record
    StressHighlightNote = 5,
    StressTranslation = 6,
    StressWaveLine = 10,
    StressPositionMark = 11,      // memory only
    StressSearchHit = 12,         // memory only, owned by the page that shows it
    StressUnderlineNote = 51,
    StressWaveLineNote = 52
};
