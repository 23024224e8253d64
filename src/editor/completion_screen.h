// Tab at the terminal: the names on disk that complete the word at the
// cursor (the word rules and the new line are completion.h's), put in as
// far as they agree; and the screens of the choices: the question before
// more than 100, the list in columns as a shell lists them, paged with
// --More--. Every name of the folder counts, however many: the names are
// kept on the heap, as much as the folder holds, and let go after the Tab.
#ifndef MZINSPECT_COMPLETION_SCREEN_H
#define MZINSPECT_COMPLETION_SCREEN_H

#include "drawing.h"
#include "edit_state.h"

// Tab: the word at the cursor completed as far as its choices agree; where
// nothing is added, the choices are listed if `list_now` (this Tab follows a
// Tab that added nothing too), below the line, which draw_line then draws
// again. Returns whether the line changed; the bell is the state's.
bool complete(EditState &state, Screen &screen, bool list_now, void (*draw_line)());

// The cursor taken below the drawn line (leave_drawing of drawing.h), for
// what is written after it: a list, the next output.
void leave_line(Screen &screen);

#endif
