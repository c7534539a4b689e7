/* The README's example: the PLL of a Halden board with an 8 MHz crystal and
   a 25 MHz bus, set by hand. */
#ifndef BOARD_H
#define BOARD_H
#define PLL_SYNR 0x58U
#define PLL_REFDV 0x07U
#define PLL_POSTDIV 0x00U
#endif
