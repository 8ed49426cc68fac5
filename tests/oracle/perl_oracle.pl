#!/usr/bin/perl
# The oracle's Perl side: answers a whole batch of matches in one process.
#
# Each input line is one case: an id, the expression in hex, the flag letters, the subject in
# hex and the form, separated by TABs. Each output line gives the id and then "0" (no match),
# "1" followed by the span "start,end" of the whole match and of every group ("-" for a group
# that took no part), or "E" followed by Perl's complaint when it rejects the expression.
#
# The form "literal" compiles the expression as the text of a qr/.../ written in a program, so
# that the lexer's escapes (\Q...\E, \U and the like) and the flags after the delimiter mean what
# they mean in a match operator; any other form interpolates it, with the flags in front as
# (?flags). A literal holds no variable to interpolate: one that would is a fault of the caller,
# and stops the run.
use strict;
no warnings;

binmode STDIN;
binmode STDOUT;

# Whether the text of a literal would interpolate a variable: a $ or @ that no backslash escapes,
# before anything but the end, ")" or "|" (which Perl leaves as the anchor) for $.
sub Interpolates {
  my ($text) = @_;
  while ($text =~ /\G(?:\\.|[^\\\$\@]|\$(?=[)|]|\z)|([\$\@]))/gs) {
    return 1 if defined $1;
  }
  return 0;
}

while (my $line = <STDIN>) {
  chomp $line;
  my ($id, $expressionHex, $flags, $subjectHex, $form) = split /\t/, $line, -1;
  my $expression = pack 'H*', $expressionHex;
  my $subject = pack 'H*', $subjectHex;
  my $re;
  if (($form // '') eq 'literal') {
    die "case $id: the literal /$expression/ would interpolate a variable\n" if Interpolates($expression);
    $re = eval "qr/$expression/$flags";
  } else {
    $re = eval { length $flags ? qr/(?$flags)$expression/ : qr/$expression/ };
  }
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
