#include "app/TolmApp.h"

// Placeholder until the windows land.
int RunGui(int, char**)
{
    return 0;
}
