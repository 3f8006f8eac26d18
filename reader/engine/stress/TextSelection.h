#pragma once

#include "reader/engine/api/Stress.h"
#include "reader/engine/layout/AbstractTextStressBase.h"

#include <QString>

// The reader's current selection, drawn like a highlight. Its areas belong to
// the shown page and go stale when the page is prepared again. The window's
// selection colour is kept here, apart from the record's background, which
// for every mark is an index into the theme's stress colours.
class TextSelection : public AbstractTextStressBase {
public:
    TextSelection();

    Stress* getStress() override { return &stress; }
    bool isEmpty() override { return startArea == nullptr; }
    bool isSelected() const { return selected; }
    Position* getStartPosition() override;
    Position* getEndPosition() override;
    ElementArea* getStartArea(std::vector<TextLine*>* lines) override;
    ElementArea* getEndArea(std::vector<TextLine*>* lines) override;

    // Starts a new selection of the one area.
    void initSelectionParameter(ElementArea* area);
    void clear();
    void setFixedStartPosition(ElementArea* area) { fixedStart = area; }
    ElementArea* getFixedStartPosition() const { return fixedStart; }
    // Move one end; nothing for a null area or an empty selection.
    void setStartPosition(ElementArea* area);
    void setEndPosition(ElementArea* area);

    void setTextSelectionStyle(const QString& colour) { selectionColour = colour; }
    const QString& getTextSelectionColour() const { return selectionColour; }

private:
    Stress stress;
    bool selected = false;
    ElementArea* fixedStart = nullptr;
    ElementArea* startArea = nullptr;
    ElementArea* endArea = nullptr;
    QString selectionColour;
};
