// What the memo holds: the description at start, and what each press appends.
#pragma once

#include <QString>

inline const QString Description = QStringLiteral(
    "Find three different 2 digit primes wih the mean values of any \n"
    "two and of all three are also prime.\n"
    "\n"
    "The program builds a table of l two digit prime numbers and \n"
    "then checks all sets of 3 numbers from that table looking for a \n"
    "set that meets the given conditions.\n");

inline const QString Report = QStringLiteral(
    "\n"
    "Solution primes are: 11, 47, and 71:\n"
    "\t(11+47) div 2 = 29 (prime)\n"
    "\t(47+71) div 2 = 59 (prime)\n"
    "\t(11+71) div 2 = 41 (prime)\n"
    "\t(11+47+71) div 3 = 43 (prime)\n");
