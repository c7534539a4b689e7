/* The PLL of the board, set by hand. */
#ifndef BOARD_H
#define BOARD_H

#define BOARD_SYNR 0x44U /* 16 MHz crystal, 40 MHz bus */
#define BOARD_REFDV 0x81U
#define BOARD_POSTDIV 0x00U
#define BOARD_FDIV 0x0FU

/* Left behind by hand edits, and not compiled: an old value in a comment
#define BOARD_SYNR 0x43U
   and one the compiler skips. */
#if 0
#define BOARD_REFDV 0x80U /* did not boot */
#endif

/* While booting, before the PLL runs the bus at 40 MHz: 24 MHz. */
#define BOARD_BOOT_SYNR 0xC2U
#define BOARD_BOOT_REFDV 0xC0U
#define BOARD_BOOT_POSTDIV 0x01U

#endif
