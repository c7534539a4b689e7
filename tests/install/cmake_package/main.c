#include <stdio.h>

#include "board.h"
#include "board/alt_clock.h"
#include "board_alt_clock.h"
#include "lokracalc_clock.h"

int main(void) {
    printf("bus %lu Hz, SYNR 0x%02X, board SYNR 0x%02X, alternative POSTDIV 0x%02X, boot SYNR 0x%02X\n", LOKRA_BUS_HZ,
           LOKRA_SYNR, BOARD_SYNR, ALT_POSTDIV, BOOT_SYNR);
    return 0;
}
