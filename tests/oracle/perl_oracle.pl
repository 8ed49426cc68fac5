#!/usr/bin/perl
# The oracle's Perl side: answers a whole batch of matches in one process.
#
# Each input line is one case: an id, the expression in hex, the flag letters, the subject in
# hex, separated by TABs. Each output line gives the id and then "0" (no match), "1" followed
# by the span "start,end" of the whole match and of every group ("-" for a group that took no
# part), or "E" followed by Perl's complaint when it rejects the expression.
use strict;
no warnings;

binmode STDIN;
binmode STDOUT;

while (my $line = <STDIN>) {
  chomp $line;
  my ($id, $expressionHex, $flags, $subjectHex) = split /\t/, $line, -1;
  my $expression = pack 'H*', $expressionHex;
  my $subject = pack 'H*', $subjectHex;
  my $re = eval { length $flags ? qr/(?$flags)$expression/ : qr/$expression/ };
  if (!defined $re) {
    my $complaint = $@;
    $complaint =~ s/\s+/ /g;
    print "$id\tE\t$complaint\n";
    next;
  }
  my $answer = eval {
    if ($subject =~ $re) {
      my @spans = map { defined $-[$_] ? "$-[$_],$+[$_]" : '-' } 0 .. $#+;
      join "\t", 1, @spans;
    } else {
      '0';
    }
  };
  if (!defined $answer) {
    (my $complaint = "Perl died while matching: $@") =~ s/\s+/ /g;
    $answer = "E\t$complaint";
  }
  print "$id\t$answer\n";
}
