/*
 * Start and end come from the record, which must not be null.
 */
#include "reader/engine/stress/TextStress.h"

#include "reader/engine/api/Stress.h"

TextStress::TextStress(Stress* stress) : AbstractTextStress(stress->textStart, stress->textEnd), stress(stress) {}
