// The temporaries of unfinished saves and exports when the program is ended
// from outside: they are removed before it goes, as the command line removes
// its own, so that no half-written ".tessal-" file stays beside the user's.
#pragma once

// Called once, after the application object is made.
void removeTemporariesWhenEnded();
