#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Writes tests/data/agreement/data_fits.csv: the curves that the korvath
# command (the native C library) fits to the data files of data/ by each
# method, for the hosts to compare their own fits of the same files
# against. It is the library's own output, not independent truth; write it
# again (and review the change) when a fit's result changes on purpose.
# From the top of the tree, with the command built:
#
#   sh tools/agreement/make_data_fits.sh build/default/korvath \
#     >tests/data/agreement/data_fits.csv
set -eu
korvath=$1
echo "# Curves fitted by the korvath command (libkorvath_curves) to the files of data/, written by tools/agreement/make_data_fits.sh; parameters are doubles in 17 digits"
echo "file,method,family,gamma,delta,lambda,xi"
for method in moments core percentiles mle:SU mle:SB mle:SL mle:normal \
              auto:aic auto:bic; do
  case $method in
    core) options="--method moments --core" ;;
    mle:*) options="--method mle --family ${method#mle:}" ;;
    auto:*) options="--method auto --criterion ${method#auto:}" ;;
    *) options="--method $method" ;;
  esac
  # shellcheck disable=SC2086
  "$korvath" data data/rivers.csv $options --digits 17 2>/dev/null |
    awk -v method="$method" '
      /^curve:/ { family = $2; getline; gsub(",", "");
                  print "rivers.csv," method "," family "," $2 "," $4 "," \
                        $6 "," $8 }'
done
