#!/bin/sh
# Stands in for the user's browser under Wine: the window tests name it as
# Wine's browser, and it notes the address it was asked to open beside itself.
printf '%s\n' "$1" >> "$(dirname "$0")/opened-addresses"
