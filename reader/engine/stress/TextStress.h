#pragma once

#include "reader/engine/stress/AbstractTextStress.h"

// A stored stress on the pages. The stress store owns both this object and
// the record; the positions are copied when the object is made.
class TextStress : public AbstractTextStress {
public:
    explicit TextStress(Stress* stress);

    Stress* getStress() override { return stress; }
    void setStress(Stress* s) { stress = s; }

private:
    Stress* stress;
};
