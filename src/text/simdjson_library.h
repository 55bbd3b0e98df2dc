#pragma once

// simdjson, the JSON reader, is opened on the first answer that is checked or read: a run that
// reads no answer (-h, -v, config) starts without loading it and running its set-up.

// Opens the library on the first call; throws when it cannot be opened.
void load_simdjson();
