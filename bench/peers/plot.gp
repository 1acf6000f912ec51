# Throughput per format, libsub beside each peer, from sub_peers' table.
#     gnuplot -e "data='peers.dat'; out='peers.png'" plot.gp
set terminal pngcairo size 1100,560 font ",11"
set output out
set title "Parse from memory, MB/s (higher is faster; log scale)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set yrange [1:*]
set grid ytics
set key top right
set xtics nomirror
set datafile missing "NaN"
plot for [col=2:7] data using col:xtic(1) title columnheader(col)
