#!/bin/sh
# Prints the window's --help text for help2man, which writes tenlevel(1) from it without starting
# the window.
cat <<'HELP'
Usage: tenlevel [QT-OPTION]...
The window of the tenlevel stock quote client. Type a six-digit stock code and see the ten-level
order book, the big orders, the real-time ticks, a page of ticks and the order queue at the best
bid and ask, each with the stock it shows; a watchlist and intraday and depth charts sit beside
them. Each tick row also shows the stock's change in percent from the public quote endpoint.

The window takes Qt's standard options:
  -platform NAME    the platform plugin, such as xcb, wayland or offscreen
  -style NAME       the widget style, such as fusion
  -reverse          lays the window out right to left
HELP
