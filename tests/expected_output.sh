# The program's whole standard output, for the tests written in sh: each
# heading in code page 866, then its listing with a space after every value,
# the first listing ended by LINE_END.
# Usage: expected_output LINE_END > FILE, LINE_END being '\n' or '\r\n'.
expected_output() {
  printf '\210\341\345\256\244\255\353\251 \341\257\250\341\256\252 x1: 0 1 2 3 4 5 6 7 8 9 '
  printf '%b' "$1"
  printf '\217\340\245\256\241\340\240\247\256\242\240\255\255\353\251 \341\257\250\341\256\252 x1: 0 1 4 9 16 25 36 49 64 81 '
}
