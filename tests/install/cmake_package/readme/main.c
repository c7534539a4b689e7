#include <stdio.h>

#include "board.h"
#include "clock.h"

int main(void) {
    printf("bus %lu Hz, SYNR 0x%02X, board SYNR 0x%02X\n", LOKRA_BUS_HZ, LOKRA_SYNR, PLL_SYNR);
    return 0;
}
