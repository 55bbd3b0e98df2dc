/*
 * Picks an item's display colour from its state text: the common words are tried first, then those
 * of the given kind, and the rest stay gray.
 */
#include "service/state_colour.h"

#include <string>

#include "constants/vocabulary.h"

const char* state_colour(const Field& state, StateWords words) {
    if (!state.is_text()) return GRAY;
    const std::string text = field_text(state);
    if (text == "open") return GREEN;
    if (text == "closed") return RED;
    if (words == StateWords::issue) {
        if (text == "processing") return BLUE;
        if (text == "rejected") return YELLOW;
    } else if (text == "merged") {
        return BLUE;
    }
    return GRAY;
}
