#!/usr/bin/python3
"""Comparative models beside promod3: the modelling road of the examples
(examples/model_cytc.top, or the job named by PROTOCOL: heavy atoms,
stereochemical and template restraints, conjugate gradients) and promod3's
`build-model`, both given the same template file and the same
target-template alignment, on pairs of real chains from Debian's structure
packages with their true target structure.

usage: bench/model_promod3.py [build dir] [repeats (3)] [cores (1; a list such as 1,2
       runs pairs side by side, each pair wholly on one core)]

Pairs (target <- template; families that are not kept for evaluation: the
ldh/ and trypsins/ folders of theseus-examples and every chain with 30 % or
more identity to them are never used):
  cytochromes c (theseus-examples), haemoglobin alpha and beta and the
  adenylyl cyclase C1/C2 domains (emboss-test), a G-protein alpha subunit
  (Biopython's test 7CFN from emboss-test's 1CS4), a nanobody from a Fab
  heavy chain (Biopython's 7CFN, freesasa's 1A0Q), aspartic proteases, TNF
  receptor cysteine-rich domains (t-coffee-examples) and zinc fingers
  (mustang);
and five hard ones, all of 200-350 residues ("gap": the longest run of
target residues the template does not cover):
  galpha_1cs4_7cfn       the G-protein alpha chain of 1CS4 from 7CFN's,
                         which lacks the helical domain (gap 124, inside
                         the chain);
  asp_struc3_struc2_cut  an aspartic protease pair of the first 13 whose
                         template has its residues 161-270 cut out (gap
                         112, inside the chain, its ends 15 A apart);
  vl_1a0q_7cfn           the Fab light chain of 1A0Q from the nanobody of
                         7CFN (25 % identity, gap 105: its constant
                         domain);
  cyclase_1fx2_c2        the trypanosome adenylyl cyclase domain of 1FX2
                         (emboss-test) from the C2 domain of 1CS4 (20 %);
  fab_light_heavy        the light chain of 1A0Q from its heavy chain (21 %);
and one long one ("long"):
  gal3_3v2u_c_d_cut      the galactokinase-like Gal3 chain C of 3V2U
                         (t-coffee-examples; its residues from 11 on, past
                         its one break: 506 residues) from chain D of the
                         same entry with its residues 225-288 cut out (gap
                         64, inside the chain).
and systematic cuts ("cuts"): three long chains of the families above,
gal3_3v2u_c_d (506 residues, as in the long pair), asp_struc3_struc2 and
asp_struc1_struc3 (323 each), each modelled five times from its template
with 60 template residues cut out around one of five places spread evenly
along the template (centres at 1/6, 2/6, ... 5/6 of its length; a rule,
not a choice): name_cut1 .. name_cut5.
Where a target's crystal structure lacks residues (one break in 1CS4's
alpha chain, two in 7CFN's, one in 1CS4's C2 domain, nine in struc2) the
target sequence is the residues present, so the model joins two residues
whose template residues may lie far apart and has to close that join.
The chains were screened once against every chain of the two reserved
folders (not by this script, which never reads them): no chain used has a
local alignment (BLOSUM62, gaps 11/1) with any of them that is significant
(E-value below 0.001 over the 289 distinct reserved sequences) and covers
half of the shorter chain, while every trypsin-like chain of
t-coffee-examples has one of 45-100 % identity and is left out.  The two
chains the hard pairs brought in, 1A0Q's light chain and 1FX2's, were
screened the same way by hand (ssearch36, 298 distinct reserved chains of
20 residues or more): best E-value 0.16, no local alignment
longer than 87 residues, and at most 22 identical residues (10 % of the
shorter chain).  3V2U's chains C and D likewise (299 distinct reserved
chains): best E-value 0.21, no local alignment longer than 103 residues,
at most 23 identical residues.
Each chain is taken from the first model (first alternate location,
standard amino acids, selenomethionine as methionine) and renumbered 1..n,
so the template file holds exactly the residues of its alignment row and
model and true structure share their numbering (a template with residues
cut out keeps the numbers of the rest).  The alignment is TM-align's
structure alignment of template and true target; the identity printed is
identical residues over aligned pairs.  promod3 builds twice: with `-t`
(termini without template coverage modelled too, so that both tools
model every target residue; "promod3 -t") and without ("promod3").

Measures, against the true target structure:
  st     the exit status of the run whose model is scored (a model written
         by a run that failed is scored all the same);
  TM     TM-align's TM-score of the model, normalised by the target length;
  GDT-HA the mean fraction of C-alpha atoms within 0.5, 1, 2 and 4 A of
         the target after the best superposition found for each cut-off
         (residues matched by number; superpositions started from every
         window of 4, 8, 16, ... residues, each refitted on the residues
         within the cut-off until the set no longer changes, the largest
         set kept);
  lDDT   OpenStructure's `lddt`, all atoms, default inclusion radius 15 A;
  bnd    main-chain bonds more than 0.15 A from their ideal length: N-CA,
         CA-C, C-O, CA-CB of each residue and C-N of residues numbered one
         apart, against Engh & Huber's (1991) values (1.458, 1.525, 1.231,
         1.530 and 1.329 A; glycine's N-CA 1.451 and CA-C 1.516, proline's
         N-CA 1.466 and C-N 1.341);
  ang    main-chain angles more than 10 degrees from their ideal value:
         N-CA-C, CA-C-O of each residue, CA-C-N, O-C-N and C-N-CA across
         each peptide bond (C-N within 2 A), against Engh & Huber (111.2,
         120.8, 116.2, 122.7, 121.7; glycine's N-CA-C 112.5, CA-C-N 116.4
         and C-N-CA 120.6, proline's N-CA-C 111.8 and C-N-CA 122.6);
  cis    cis peptides (|omega| under 30 degrees) before a non-proline
         that the template does not have at the aligned pair;
  D      residues with an inverted chiral centre (CA of every residue but
         glycine, CB of Ile and Thr; gemmi's dihedral signs);
  cl     pairs of heavy atoms of different residues closer than 2.2 A,
         except covalent neighbours: the peptide bond C-N, the pairs one
         bond apart across it (O and CA with the next residue's N, C with
         the next residue's CA and proline's CD) and disulfide SG-SG;
  ov     steric overlaps per 100 residues: pairs of heavy atoms of residues
         numbered two or more apart (or of different chains) whose
         distance is 0.4 A or more below the sum of their van der Waals
         radii (Bondi's: C 1.70, N 1.55, O 1.52, S 1.80 A), leaving out
         pairs of two N/O atoms (hydrogen bonds) and the covalent
         neighbours across a disulfide bond (SG-SG, and CB with the other
         SG: 3.0 A apart in a bridge, which would count as an overlap);
         printed for both models and, after the gap, for the true target
         structure;
  and on a second line per pair, for each tool:
  ca     C-alpha breaks: residues numbered one apart whose C-alpha atoms
         are more than 4.0 A apart, and the longest such distance;
  nn     contacts under 2.2 A of a peptide N with the next residue's N (a
         squeezed psi; counted in cl too);
  cis-u  new cis peptides (as cis) where the target residue on either side
         of the peptide has no template residue;
  rama   Ramachandran outliers: residues whose phi/psi lies where fewer
         than 2 residues of the same kind (glycine, proline, before a
         proline, any other) lie in the 30 x 30 degree square around it
         among the chains lib/mnch.lib is counted from, less those related
         to the pair's target or template (bench/ramachandran.py; "-" when
         those packages are missing);
  ca3    C-alpha atoms three residues apart closer than 4.5 A (a turn
         pressed tighter than any in real chains, 4.55 A at the closest
         in the true structures here); both also for the true structure;
  log    the heavy violations and chain faults that our job's last line
         gives for the model written, and whether that agrees with the
         checks of the file: 0 only when no bond is off and no contact,
         C-alpha break, new cis peptide without template, or main-chain or
         side-chain angle more than 10 degrees off is found (the job counts
         such angles among its chain faults); more than 0 only when one of
         those or an angle more than 7.7 degrees off is (4.5 deviations of
         the job's angle restraints, 1.7-4.9 degrees).
  After the means, one line per group counts the models that miss a
  sound main chain (a bond off, a contact under 2.2 A, more angles off or
  C-alpha breaks than promod3 -t's model, a new cis peptide without
  template, over 5 overlaps per 100 residues) and the logs whose verdict
  differs from the file, and the Ramachandran outliers and pressed turns
  of ours, promod3 -t's models and the true structures.
  time   processor time (user + system) of the whole process, pinned to
         one core; memory: its peak resident size.  Each tool runs
         `repeats` times per pair, interleaved; minimum and median per pair,
         and the ratios ours/promod3 of their sums (against each of the two
         promod3 runs), over all pairs and over the targets of 200-350
         residues.
Means and sums are printed for the first 13 pairs, the hard ones, the
long one and the systematic cuts apart.
Side chains, a table of their own after the summary (bench/side_chains.py;
per pair, and pooled over each group of pairs):
  chi1id, chi1sb  the fraction of chi1 angles within 40 degrees of the
         true structure's, over aligned residues whose type is the
         template residue's (identical) or not (substituted);
  c12id, c12sb   the same for chi1 and chi2 both (residues with a chi2;
         the chi2 of Asp, Phe and Tyr taken modulo 180 degrees);
  const  for the true structure: the one chi1 (every 5 degrees) that
         agrees with most of its substituted residues' chi1, and that
         fraction: what a constant guess would score;
  sca    side-chain bond angles more than 10 degrees from Engh & Huber's
         (1991) values;
  pl     planar groups (aromatic rings with CB and Tyr's OH, His's ring
         with CB, the guanidinium with CD, the amides and carboxylates with
         the carbon before them) whose farthest atom is more than 0.10 A
         from their least-squares plane;
  fo     folded amides and carboxylates: Asn, Asp, Gln and Glu with an
         angle at their CG or CD carbon (from CB or CG to either O or N)
         below 90 degrees, the O or N bent back onto the chain;
  the first three for the true structure too.
Two-template jobs: the two-template example (model_cytc_2tpl.top beside
the one-template job, or the job PROTOCOL_2TPL names; the two TM-align
alignments to the target merged into one) against the one-template job
with the first template alone and with the second alone, on the same
target, interleaved; the ratio of the median processor times of the
two-template job and the first template's job, and the scores of all
three models; then the means of TM-score, GDT-HA and lDDT over the
targets for each job and for the better one-template job of each target
(the higher TM-score)
(2tpl_asp_struc1: struc1 from struc3 and struc2, 323 residues;
2tpl_cytc_1m60: the cytochrome c of 1M60 from those of 1U74 and 1CIH;
2tpl_asp_struc2: struc2 from struc1 and struc3, 318 residues;
2tpl_asp_struc3: struc3 from struc2 and struc1, 323 residues;
and two whose second template is much weaker than the first:
2tpl_vhh_7cfn: the nanobody of 7CFN from 1A0Q's heavy chain (49 %
identity, template TM-score 0.81) and its light chain (25 %, 0.71);
2tpl_cyclase_c2: the C2 domain of 1CS4 from its C1 domain (28 %, 0.85)
and 1FX2's (20 %, 0.77)).
The models of the first run are scored.  Skipped (exit 77) when gemmi,
numpy or TM-align is missing; promod3's side is left out when `promod`
is not installed, lDDT when `lddt` or its compound library is missing.
PROTOCOL=file runs that job instead of examples/model_cytc.top, and
PROTOCOL_2TPL=file that two-template job (their alignment file, codes,
target sequence and model files are renamed per pair: READ_ALIGNMENT's
file, ALIGN_CODES, GENERATE_TOPOLOGY's SEQUENCE and the files named as
the first WRITE_MODEL's up to its first dot); PAIRS=name,name runs only
those pairs (or two-template jobs), NO_PEER=1 leaves promod3 out,
KEEP_WORK=1 keeps the files, RAND_SEED=-n restarts every job's random
numbers from seed -n.
ALIGNERS=mafft,clustalo (either or both) adds the sequence aligners' jobs:
each one-template pair run (the first 13, the hard and the long ones, and
the systematic cuts; with PAIRS, those it names) is run again, once per aligner,
from an alignment of the target's and the template's sequences alone (the
residues of the two files, as in the structure alignment's rows) made by
`mafft --localpair` or `clustalo`, as most users make them; the same
alignment goes to our job and to both promod3 runs, and every model is
scored against the true structure as above (pair~mafft, pair~clustalo;
"id%" and "gap" are then the aligner's).  Means, sums and time ratios are
printed per aligner apart, with the highest ratio of a single job;
ALIGNED_ONLY=1 runs the aligners' jobs alone.

Last run (the example's protocol: two starts, as built and interpolated
runs with the schedule, at RADII_FACTOR 0.84; on defects, the freed start
at once when there are at most 10 of them, else the two-stick start
first; then one more minimisation of the kept model at RADII_FACTOR 0.90
with SPHERE_STDV 0.05; programs built for the machine's processor, the
distance terms' runs through interleaved coordinates; 1 run each, cores
1-6 of an 8-core machine, pairs side by side; columns as in the run
below):
  cytc_1m60_1u74         104  62    1  1.9 |  0 0.907 0.671  0.720   0   0   0 0  0  0.0   1.47/  1.47   44           |  0 0.906 0.671  0.728   0   0   0 0  0  0.0   9.52/  9.52  990           |  0 0.903 0.671  0.723   0   0   0 0  0  0.0   8.16/  8.16  943           | 0.154 0.180 0.044
  cytc_1lfm_1cih         103  58    0  0.0 |  0 0.972 0.876  0.859   0   0   0 0  0  0.0   1.44/  1.44   42           |  0 0.973 0.891  0.858   0   0   0 0  0  0.0   8.02/  8.02  942           |  0 0.973 0.891  0.858   0   0   0 0  0  0.0   8.46/  8.46  942           | 0.180 0.170 0.044
  hb_beta_alpha          146  43    4  0.0 |  0 0.905 0.635  0.742   0   0   0 0  0  0.0   2.56/  2.56   48           |  0 0.899 0.632  0.730   0   1   0 0  0  1.4   8.13/  8.13  960           |  0 0.899 0.632  0.730   0   1   0 0  0  1.4   9.49/  9.49  960           | 0.315 0.270 0.050
  hb_alpha_beta          141  43    2  0.0 |  0 0.923 0.663  0.762   0   1   0 0  0  0.0   2.32/  2.32   48           |  0 0.923 0.661  0.777   0   3   0 0  0  0.7   9.14/  9.14  958           |  0 0.923 0.661  0.777   0   3   0 0  0  0.7   9.70/  9.70  958           | 0.254 0.239 0.050
  cyclase_c2_c1          190  28    2  0.0 |  0 0.882 0.564  0.706   0   2   1 0  0  1.1   4.09/  4.09   56           |  0 0.869 0.561  0.699   0   0   2 0  0  2.1  14.74/ 14.74 1001           |  0 0.864 0.559  0.696   0   0   2 0  0  2.6  12.66/ 12.66  965           | 0.277 0.323 0.056
  galpha_7cfn_1cs4       232  86   30  0.0 |  0 0.788 0.557  0.705   0   0   0 0  0  0.0   6.65/  6.65   83           |  0 0.760 0.561  0.713   0   1   0 1  0  0.0  27.48/ 27.48 1017           |  0 0.751 0.561  0.655   0   3   0 1  0  0.0  10.35/ 10.35  967           | 0.242 0.643 0.082
  vhh_7cfn_1a0q          128  49   13  0.0 |  0 0.823 0.588  0.662   0   0   0 0  0  2.3   2.56/  2.56   49           |  0 0.817 0.602  0.669   0   1   0 0  0  0.8  16.29/ 16.29  992           |  0 0.812 0.602  0.664   0   1   0 0  0  0.8  14.16/ 14.16  992           | 0.157 0.181 0.049
  asp_struc3_struc2      323  56    3  0.0 |  0 0.957 0.738  0.829   0   9   0 0  0  1.2   7.27/  7.27   88           |  0 0.954 0.731  0.832   0   0   1 0  0  0.0  25.07/ 25.07 1021           |  0 0.943 0.724  0.823   0   1   1 0  0  0.0  23.32/ 23.32  984           | 0.290 0.312 0.086
  asp_struc1_struc3      323  29    3  5.0 |  0 0.926 0.605  0.686   0   0   1 0  0  0.6   7.87/  7.87   85           |  0 0.923 0.599  0.699   0   2   2 1  0  0.3  20.34/ 20.34  989           |  0 0.923 0.599  0.699   0   2   2 1  0  0.3  20.72/ 20.72  989           | 0.387 0.380 0.086
  asp_struc2_struc1      318  27    2  1.6 |  0 0.897 0.548  0.680   0   0   0 0  0  0.9   7.34/  7.34   84           |  0 0.887 0.536  0.680   0   7   0 0  0  0.3  16.55/ 16.55  982           |  0 0.887 0.536  0.680   0   7   0 0  0  0.3  13.84/ 13.84  982           | 0.444 0.530 0.085
  tnfr_3ij2_2hey          43  44    1  0.0 |  0 0.774 0.750  0.794   0   0   0 0  0  0.0   0.55/  0.55   27           |  0 0.729 0.703  0.736   0   0   1 0  0  0.0   7.46/  7.46  945           |  0 0.729 0.703  0.736   0   0   1 0  0  0.0   9.65/  9.65  945           | 0.074 0.057 0.029
  tnfr_1jma_1ext          44  34    0  4.5 |  0 0.848 0.830  0.801   0   0   0 0  0  0.0   0.47/  0.47   28           |  0 0.852 0.824  0.824   0   0   0 0  0  0.0   7.67/  7.67  938           |  0 0.852 0.824  0.824   0   0   0 0  0  0.0   7.48/  7.48  938           | 0.061 0.063 0.029
  znf_3znf_1sp2           30  27    3 23.3 |  0 0.546 0.583  0.598   0   0   0 0  0  0.0   0.46/  0.46   27           |  0 0.539 0.600  0.581   0   0   1 0  0  0.0  10.00/ 10.00  984           |  0 0.539 0.600  0.538   0   0   1 0  0  0.0   5.25/  5.25  948           | 0.046 0.088 0.027
  galpha_1cs4_7cfn       329  86  124  0.0 |  0 0.586 0.405  0.489   0  10   0 0  0  4.6  17.17/ 17.17   74           |  0 0.599 0.397  0.478   0   3   0 0  0  0.6  58.62/ 58.62 1031           |  0 0.599 0.397  0.478   0   3   0 0  0  0.6  54.72/ 54.72 1031           | 0.293 0.314 0.072
  asp_struc3_struc2_cut  323  58  112  0.0 |  0 0.668 0.494  0.504   0   2   1 0  0  3.7  19.68/ 19.68   70           |  0 0.655 0.524  0.515   0   5   1 0  0  0.9  59.12/ 59.12 1022           |  0 0.643 0.519  0.508   0   6   1 0  0  0.6  47.43/ 47.43 1020           | 0.333 0.415 0.068
  vl_1a0q_7cfn           211  25  105  0.0 |  0 0.471 0.299  0.358   0   1   0 0  0  0.0   3.29/  3.29   45           |  0 0.516 0.316  0.401   0   0   1 1  0  0.5  85.16/ 85.16 1047           |  0 0.457 0.314  0.316   0   1   1 1  0  0.5   8.41/  8.41  959           | 0.039 0.391 0.043
  cyclase_1fx2_c2        235  20   35  1.3 |  0 0.673 0.400  0.489   0   1   0 0  0  0.0   9.61/  9.61   55           |  0 0.669 0.384  0.488   0   1   1 0  0  0.9  31.43/ 31.43 1029           |  0 0.657 0.384  0.465   0   1   1 0  0  0.0  22.22/ 22.22 1024           | 0.306 0.432 0.054
  fab_light_heavy        211  21   35  0.0 |  0 0.557 0.340  0.443   0   5   1 0  0  0.0   6.78/  6.78   50           |  0 0.527 0.342  0.442   0   5   1 0  0  0.0  44.22/ 44.22 1026           |  0 0.525 0.344  0.408   0   6   1 0  0  0.9  24.89/ 24.89 1015           | 0.153 0.272 0.049
  gal3_3v2u_c_d_cut      506 100   64  0.6 |  0 0.880 0.816  0.760   0   2   0 0  0  1.4  19.79/ 19.79  133           |  0 0.874 0.813  0.753   0   3   0 0  0  0.0  43.34/ 43.34 1046           |  0 0.874 0.813  0.753   0   3   0 0  0  0.0  40.52/ 40.52 1046           | 0.457 0.488 0.127
  means, first 13 pairs: ours 0.858, 0.662, 0.734 (0.8575, 0.6622,
    0.7342; 0 bonds off, 12 angles off, 2 new cis peptides, 0 D, 0
    clashes, overlaps per 100 residues 0.0-2.3); promod3 -t 0.849, 0.659,
    0.733; promod3 0.846, 0.659, 0.723; galpha_7cfn_1cs4 alone changed
    (the freed start at once: 0.788, 0.557, 0.705, no angle off, against
    0.782, 0.556, 0.704 and 4);
  hard pairs and the long pair: the same models as the run below (0.5910,
    0.3876, 0.4566; 0.880, 0.816, 0.760), all clean;
  processor time ours/promod3 -t 0.242 over all pairs, 0.233 on the 9
    targets of 200-350 residues; ours/promod3 0.345 and 0.379;
  repeated on a quiet machine, the 4 ordinary targets of 200-350
    residues, 3 runs each, cores 1-4, medians: ours 7.50, 4.84, 7.56,
    6.25 s (galpha_7cfn_1cs4, asp_struc3_struc2, asp_struc1_struc3,
    asp_struc2_struc1), promod3 -t 30.73, 23.53, 16.11, 11.37 s, promod3
    7.21, 21.12, 15.12, 12.13 s: ours/promod3 -t 0.320 (0.329 of the
    minima), ours/promod3 0.470 (0.437);
  two templates: the two-template jobs' models as below; their time is
    5.7 and 4.5 times the one-template job's under this load (the
    multiple-Gaussian terms of two templates gained nothing from the
    interleaved runs, the one-template job half its time).
Side chains of a whole run of the same protocol (models as in the last
run; 1 run each, cores 2-4 of a loaded 8-core machine; the side-chain
table, pooled):
  first 13 pairs: chi1 of substituted residues within 40 degrees: ours
    0.404, promod3 -t 0.572, promod3 0.572, the best constant (-75) 0.475
    (937 residues); identical residues 0.750, 0.745, 0.746 (732); chi1+2
    substituted 0.257, 0.387, 0.387, identical 0.611, 0.595, 0.595;
    side-chain angles more than 10 degrees off 30 (worst 76.7), 9, 6 (true
    structures 36, 30 of them in struc1 and the chains of 2HHB);
    planar groups more than 0.10 A off 38, 23, 20 (true 13); folded amides
    5, 0, 0 (true 0);
  hard pairs: chi1 substituted 0.407, 0.501, 0.509, constant (-60) 0.514
    (383); identical 0.715, 0.742, 0.738 (302); angles off 38, 3, 1;
    planar groups off 21, 14, 9; folded amides 9, 0, 0;
  the long pair: chi1 identical 0.912, 0.910, 0.910 (376); angles off 1,
    1, 1; planar groups 1, 7, 7; no fold.
  The folds are Asn and Gln whose CB-CG-OD1 (CG-CD-OE1) is 40-51 degrees,
  O 1.1 A from CB, the amide planar, turned in its plane against its chi2
  restraint.  The trials on them and on the chi1 of substituted residues
  are in bench/model_promod3.md ("Measured and left out").
Run with the counted side-chain geometry in the last minimisation (the
example's protocol as above, but the last minimisation reads
lib/par_sidechains.lib, makes the restraints again and runs at
RADII_FACTOR 0.90 with SPHERE_STDV 0.025; 1 run each, cores 2-3 of an
8-core machine under a load of about 23, the 19 pairs; the systematic
cuts and two-template jobs not finished in that run):
  first 13 pairs: ours 0.858, 0.663, 0.734 (0.8578, 0.6630, 0.7338 against
    0.8575, 0.6622, 0.7342 before), 0 bonds off, 13 angles off, 0 clashes,
    overlaps per 100 residues 0.0 on every model (before 0.0-2.3);
    promod3 -t 0.849, 0.659, 0.733 (overlaps 0.0-2.1);
  hard pairs: ours 0.591, 0.388, 0.456 (0.5914, 0.3884, 0.4564 against
    0.5910, 0.3876, 0.4566), 0 bonds off, 25 angles off (19 before: 12,
    6, 0, 0, 7 on galpha_1cs4_7cfn, asp_struc3_struc2_cut, vl_1a0q_7cfn,
    cyclase_1fx2_c2, fab_light_heavy; promod3 -t 3, 5, 0, 1, 5), 0
    clashes, overlaps 0.0 on every model (before 0.0-4.6);
  long pair: ours 0.880, 0.816, 0.760, 3 angles off, overlaps 0.0;
  side chains (ours / promod3 -t / true structures; side-chain angles
    more than 10 degrees off, planar groups more than 0.10 A off, folded
    amides and carboxylates): first 13 pairs 11 / 9 / 36, 2 / 23 / 13,
    0 / 0 / 0 (before: 30, 38, 5); hard pairs 8 / 3 / 10, 4 / 14 / 2,
    0 / 0 / 0 (before: 38, 21, 9); long pair 2 / 1 / 0, 0 / 7 / 0, 0;
    models with more side-chain angles off than promod3 -t's: 6 of 19
    (galpha_7cfn_1cs4 2 against 1, asp_struc3_struc2 3 against 0,
    asp_struc1_struc3 2 against 0, galpha_1cs4_7cfn 5 against 0,
    cyclase_1fx2_c2 1 against 0, gal3_3v2u_c_d_cut 2 against 1: CA-CB-CG
    of Phe, Tyr, Leu and Met opened to 124-128 degrees, one Glu CB-CG-CD
    closed to 97), with more planar groups off: 1 (asp_struc1_struc3, 1
    against 0);
  processor time ours/promod3 -t 0.207 over the 19 pairs, 0.195 on the 9
    targets of 200-350 residues; ours/promod3 0.270 and 0.281.
  the systematic cuts, ours alone (cores 2-3, same load): clashes under
    2.2 A in 5 of the 15 models (gal3 cut1 and cut2, asp_struc3_struc2 cut3
    and cut4, asp_struc1_struc3 cut1 with 2), main-chain bonds off in 8
    (gal3 cut1 14, cut5 9, cut2 7, cut3 4), overlaps 0.0-6.3 per 100
    residues; the protocol before on gal3 cut1 and cut2 in the same load:
    10 and 7 bonds off, 37 and 16 angles off, 1 and 0 clashes, overlaps
    34.6 and 15.4 (ours 53 and 19 angles off, 1 and 1 clashes, 6.3 and
    1.4), side-chain angles off 33 and 13 (ours 43 and 19): the taut joins
    of the rebuilt runs, left as they are.
Side chains with the substituted residues' side chains built again on the
kept model before its last minimisation (BUILD_MODEL BUILD_METHOD =
'SUBSTITUTED_SIDE_CHAINS'; ours only, NO_PEER=1, 1 run each, cores 0-1 of
a loaded 8-core machine, pairs side by side; promod3's figures above):
  first 13 pairs: chi1 substituted 0.557 (promod3 -t 0.572, constant
    0.475), identical 0.753 (0.745); chi1+2 substituted 0.356, identical
    0.613; side-chain angles off 23, planar groups off 32, folded 2; mean
    TM-score, GDT-HA, lDDT 0.856, 0.663, 0.743;
  hard pairs: chi1 substituted 0.504 (0.501, constant 0.514), identical
    0.715 (0.742); chi1+2 substituted 0.354; angles off 24, planar groups
    off 28, folded 3; 0.591, 0.391, 0.461;
  the long pair: chi1 identical 0.912; angles off 0, planar groups 0;
    0.880, 0.817, 0.759.
Run with the omega of residues without template trans alone before a
non-proline, cis peptides held by spline omega restraints no longer counted
as chain faults, and template chain breaks (C-alpha 4.2 A apart between
residues in a row) freed as deletions (ours only, NO_PEER=1, 1 run each,
cores 4-5 of a loaded machine; promod3 -t's figures from the run before it
on the same cores).  The run also judged the last minimisation against the
kept model and wrote the better; that was left out (below), and the four
models where it had kept the model before the last minimisation are scored
here from their minimised files:
  first 13 pairs 0.858, 0.663, 0.741, 0 bonds off, 1 angle off, overlaps
    0.0; hard pairs 0.590, 0.390, 0.461, 0 bonds off, galpha_1cs4_7cfn 9
    angles off, 2 C-alpha breaks and a contact under 2.2 A (an N-N pair),
    asp_struc3_struc2_cut 6 angles off and 1 break;
  systematic cuts: ours 0.831, 0.630, 0.655 (before 0.830, 0.627, 0.653;
    promod3 -t 0.831, 0.642, 0.657); bonds off 11, all in gal3 cut1
    (before 7 there); angles off 51 (before 65; promod3 -t 38: gal3 cut1
    34, cut2 10); C-alpha breaks 5 (before 28, promod3 -t 1: gal3 cut1 3,
    cut5 1, asp_struc3_struc2_cut5 1); cis peptides without template 0
    (before 8); contacts under 2.2 A 3 in gal3 cut1 and cut2 (before 0);
    overlaps at most 3.4 per 100 residues; the log's verdict agrees with
    the file on all 15.  The asp_struc3_struc2 cuts lost the C-alpha
    breaks at struc2's missing residues (4 a model) and every gal3 cut its
    break at residue 1 (a missing stretch of 3V2U D); gal3 cut1 and cut2
    remain worse than promod3 -t.
  The judged last minimisation kept the unminimised model on 5 of 38 jobs
    and wrote it with 42-113 overlaps per 100 residues (the starts run at
    RADII_FACTOR 0.84) to save one or two chain faults: a verdict without
    overlaps cannot judge that stage.
Run before the faster distance terms (the example's protocol: two starts, as built and interpolated
runs with the schedule, at RADII_FACTOR 0.84; the two-stick start, then
the freed starts, only when the kept model has defects; then one more
minimisation of the kept model at RADII_FACTOR 0.90 with SPHERE_STDV
0.05; 1 run each, cores 1-6 of an 8-core machine, pairs side by side;
columns: the true structure's overlaps, then ours, promod3 -t and promod3
without -t, each with st TM GDT-HA lDDT bnd ang cis D cl ov s(min/med)
MB; last, the time ratios ours/promod3 -t and ours/promod3 and the memory
ratio):
  cytc_1m60_1u74         104  62    1  1.9 |  0 0.907 0.671  0.720   0   0   0 0  0  0.0   2.30/  2.30   44           |  0 0.906 0.671  0.728   0   0   0 0  0  0.0  11.91/ 11.91  990           |  0 0.903 0.671  0.723   0   0   0 0  0  0.0   9.32/  9.32  943           | 0.193 0.247 0.044
  cytc_1lfm_1cih         103  58    0  0.0 |  0 0.972 0.876  0.859   0   0   0 0  0  0.0   1.75/  1.75   41           |  0 0.973 0.891  0.858   0   0   0 0  0  0.0   8.17/  8.17  942           |  0 0.973 0.891  0.858   0   0   0 0  0  0.0  11.66/ 11.66  943           | 0.214 0.150 0.044
  hb_beta_alpha          146  43    4  0.0 |  0 0.905 0.635  0.742   0   0   0 0  0  0.0   5.25/  5.25   48           |  0 0.899 0.632  0.730   0   1   0 0  0  1.4  14.04/ 14.04  960           |  0 0.899 0.632  0.730   0   1   0 0  0  1.4  11.44/ 11.44  960           | 0.374 0.459 0.050
  hb_alpha_beta          141  43    2  0.0 |  0 0.923 0.663  0.762   0   1   0 0  0  0.0   2.51/  2.51   48           |  0 0.923 0.661  0.777   0   3   0 0  0  0.7   9.27/  9.27  958           |  0 0.923 0.661  0.777   0   3   0 0  0  0.7  12.29/ 12.29  958           | 0.271 0.204 0.050
  cyclase_c2_c1          190  28    2  0.0 |  0 0.882 0.564  0.706   0   2   1 0  0  1.1   6.13/  6.13   56           |  0 0.869 0.561  0.699   0   0   2 0  0  2.1  14.36/ 14.36 1001           |  0 0.864 0.559  0.696   0   0   2 0  0  2.6  11.19/ 11.19  965           | 0.427 0.548 0.056
  galpha_7cfn_1cs4       232  86   30  0.0 |  0 0.782 0.556  0.704   0   4   0 0  0  0.0  14.07/ 14.07   83           |  0 0.760 0.561  0.713   0   1   0 1  0  0.0  29.76/ 29.76 1018           |  0 0.751 0.561  0.655   0   3   0 1  0  0.0  12.29/ 12.29  967           | 0.473 1.145 0.082
  vhh_7cfn_1a0q          128  49   13  0.0 |  0 0.823 0.588  0.662   0   0   0 0  0  2.3   2.64/  2.64   48           |  0 0.817 0.602  0.669   0   1   0 0  0  0.8  12.51/ 12.51  992           |  0 0.812 0.602  0.664   0   1   0 0  0  0.8  11.85/ 11.85  992           | 0.211 0.223 0.049
  asp_struc3_struc2      323  56    3  0.0 |  0 0.957 0.738  0.829   0   9   0 0  0  1.2   7.87/  7.87   87           |  0 0.954 0.731  0.832   0   0   1 0  0  0.0  23.83/ 23.83 1021           |  0 0.943 0.724  0.823   0   1   1 0  0  0.0  26.75/ 26.75  984           | 0.330 0.294 0.086
  asp_struc1_struc3      323  29    3  5.0 |  0 0.926 0.605  0.686   0   0   1 0  0  0.6   8.57/  8.57   85           |  0 0.923 0.599  0.699   0   2   2 1  0  0.3  16.46/ 16.46  989           |  0 0.923 0.599  0.699   0   2   2 1  0  0.3  22.21/ 22.21  989           | 0.521 0.386 0.086
  asp_struc2_struc1      318  27    2  1.6 |  0 0.897 0.548  0.680   0   0   0 0  0  0.9   7.55/  7.55   83           |  0 0.887 0.536  0.680   0   7   0 0  0  0.3  14.25/ 14.25  982           |  0 0.887 0.536  0.680   0   7   0 0  0  0.3  14.28/ 14.28  982           | 0.530 0.529 0.084
  tnfr_3ij2_2hey          43  44    1  0.0 |  0 0.774 0.750  0.794   0   0   0 0  0  0.0   0.46/  0.46   27           |  0 0.729 0.703  0.736   0   0   1 0  0  0.0   6.72/  6.72  945           |  0 0.729 0.703  0.736   0   0   1 0  0  0.0  13.01/ 13.01  945           | 0.068 0.035 0.029
  tnfr_1jma_1ext          44  34    0  4.5 |  0 0.848 0.830  0.801   0   0   0 0  0  0.0   0.67/  0.67   27           |  0 0.852 0.824  0.824   0   0   0 0  0  0.0  10.59/ 10.59  938           |  0 0.852 0.824  0.824   0   0   0 0  0  0.0   7.47/  7.47  938           | 0.063 0.090 0.029
  znf_3znf_1sp2           30  27    3 23.3 |  0 0.546 0.583  0.598   0   0   0 0  0  0.0   0.45/  0.45   26           |  0 0.539 0.600  0.581   0   0   1 0  0  0.0   9.54/  9.54  984           |  0 0.539 0.600  0.538   0   0   1 0  0  0.0   6.95/  6.95  948           | 0.047 0.065 0.027
  galpha_1cs4_7cfn       329  86  124  0.0 |  0 0.586 0.405  0.489   0  10   0 0  0  4.6  22.06/ 22.06   74           |  0 0.599 0.397  0.478   0   3   0 0  0  0.6  78.33/ 78.33 1031           |  0 0.599 0.397  0.478   0   3   0 0  0  0.6  68.83/ 68.83 1031           | 0.282 0.320 0.072
  asp_struc3_struc2_cut  323  58  112  0.0 |  0 0.668 0.494  0.504   0   2   1 0  0  3.7  25.54/ 25.54   71           |  0 0.655 0.524  0.515   0   5   1 0  0  0.9  61.80/ 61.80 1022           |  0 0.643 0.519  0.508   0   6   1 0  0  0.6  57.34/ 57.34 1021           | 0.413 0.445 0.070
  vl_1a0q_7cfn           211  25  105  0.0 |  0 0.471 0.299  0.358   0   1   0 0  0  0.0   5.87/  5.87   45           |  0 0.516 0.316  0.401   0   0   1 1  0  0.5  70.58/ 70.58 1047           |  0 0.457 0.314  0.316   0   1   1 1  0  0.5   6.56/  6.56  959           | 0.083 0.895 0.043
  cyclase_1fx2_c2        235  20   35  1.3 |  0 0.673 0.400  0.489   0   1   0 0  0  0.0  10.74/ 10.74   55           |  0 0.669 0.384  0.488   0   1   1 0  0  0.9  36.02/ 36.02 1029           |  0 0.657 0.384  0.465   0   1   1 0  0  0.0  26.45/ 26.45 1024           | 0.298 0.406 0.053
  fab_light_heavy        211  21   35  0.0 |  0 0.557 0.340  0.443   0   5   1 0  0  0.0   9.70/  9.70   50           |  0 0.527 0.342  0.442   0   5   1 0  0  0.0  44.01/ 44.01 1026           |  0 0.525 0.344  0.408   0   6   1 0  0  0.9  23.69/ 23.69 1015           | 0.220 0.409 0.048
  gal3_3v2u_c_d_cut      506 100   64  0.6 |  0 0.880 0.816  0.760   0   2   0 0  0  1.4  33.60/ 33.60  131           |  0 0.874 0.813  0.753   0   3   0 0  0  0.0  54.29/ 54.29 1046           |  0 0.874 0.813  0.753   0   3   0 0  0  0.0  55.11/ 55.11 1046           | 0.619 0.610 0.125
  means, first 13 pairs: ours 0.857, 0.662, 0.734 (0 bonds off, 16
    angles off, 2 new cis peptides, 0 D, 0 clashes, overlaps per 100
    residues 0.0-2.3); promod3 -t 0.849, 0.659, 0.733 (15 angles, 7 cis,
    2 D, overlaps 0.0-2.1); promod3 0.846, 0.659, 0.723; true structures'
    overlaps 0.0-5.0 and 23.3 (znf_3znf_1sp2, an NMR structure);
  hard pairs: ours 0.591, 0.388, 0.457 (0.5910, 0.3876, 0.4566: the last
    minimisation costs these 0.0006 of TM-score), 0 bonds off, 19 angles
    off, 2 cis, 0 D, 0 clashes, overlaps 0.0-4.6; promod3 -t 0.593, 0.393,
    0.465 (overlaps 0.0-0.9); promod3 0.576, 0.392, 0.435;
  long pair: ours 0.880, 0.816, 0.760, 0 bonds off, 2 angles off, 0 cis,
    0 D, 0 clashes, overlaps 1.4; both promod3 runs 0.874, 0.813, 0.753;
  processor time ours/promod3 -t 0.319 over all pairs, 0.299 on the 9
    targets of 200-350 residues; ours/promod3 0.410 and 0.433 (0.50 on the
    4 ordinary targets among them, 38.1 s against 75.5 s); peak memory
    0.06;
  repeated on a quiet machine, the 4 ordinary targets of 200-350
    residues, 3 runs each, cores 1-4, medians: ours 13.00, 7.68, 9.10,
    9.23 s (galpha_7cfn_1cs4, asp_struc3_struc2, asp_struc1_struc3,
    asp_struc2_struc1), promod3 -t 32.08, 24.20, 13.66, 11.61 s, promod3
    6.39, 21.39, 13.49, 12.08 s: ours/promod3 -t 0.478, ours/promod3
    0.731 (the loaded run above overstated promod3's times);
  two templates, with the template distances that agree merged into one
    harmonic term (RESTRAINT_OPTIONS 'MERGE_AGREEING'; 3 runs each,
    medians, cores 6 and 7 of a loaded machine): processor time 0.84,
    1.15, 1.29 and 1.65 times the better one-template job (2tpl_asp_struc1
    5.89 s against 7.04 s, 2tpl_cytc_1m60 1.60 against 1.39 s,
    2tpl_asp_struc2 11.79 against 9.16 s, 2tpl_asp_struc3 8.21 against
    4.98 s); TM-score / GDT-HA / lDDT 0.925 / 0.601 / 0.697 against the
    better one-template model's 0.926 / 0.605 / 0.686, 0.911 / 0.678 /
    0.732 against 0.909 / 0.671 / 0.730, 0.948 / 0.709 / 0.831 against
    0.947 / 0.712 / 0.818, 0.967 / 0.777 / 0.834 against 0.957 / 0.738 /
    0.829; means 0.938 / 0.691 / 0.774 against 0.935 / 0.682 / 0.766 (on
    the first two targets 0.918 / 0.640 / 0.715 against 0.918 / 0.638 /
    0.708); every model with status 0, no bond off, D or clash.  Without
    the merging (one run): 2.27, 3.69, 6.87 and 4.99 times the first
    template's job, means 0.936 / 0.689 / 0.770.
Run of the starts on defects alone (the example's protocol of two starts, as built and interpolated
runs with the schedule; the two-stick start, then the freed starts, only
when the kept model has defects: heavy violations of bond lengths, of
angles beyond 12 deviations or of omega beyond 12; 1 run each, cores 4
and 5 of a loaded 8-core machine, pairs side by side; columns: ours,
promod3 -t, promod3 without -t, each with st TM GDT-HA lDDT bnd ang cis
D cl s(min/med) MB):
  cytc_1m60_1u74         104  62    1 |  0 0.907 0.668  0.720   0   0   0 0  0   2.22/  2.22   43           |  0 0.906 0.671  0.728   0   0   0 0  0  22.38/ 22.38  990           |  0 0.903 0.671  0.723   0   0   0 0  0  25.06/ 25.06  943           | 0.099 0.089 0.044
  cytc_1lfm_1cih         103  58    0 |  0 0.972 0.871  0.859   0   0   0 0  0   1.99/  1.99   42           |  0 0.973 0.891  0.858   0   0   0 0  0  17.37/ 17.37  943           |  0 0.973 0.891  0.858   0   0   0 0  0  19.33/ 19.33  943           | 0.115 0.103 0.044
  hb_beta_alpha          146  43    4 |  0 0.905 0.639  0.740   0   0   0 0  0   6.70/  6.70   48           |  0 0.899 0.632  0.730   0   1   0 0  0  16.17/ 16.17  960           |  0 0.899 0.632  0.730   0   1   0 0  0  19.63/ 19.63  960           | 0.414 0.341 0.050
  hb_alpha_beta          141  43    2 |  0 0.923 0.665  0.760   0   0   0 0  0   2.70/  2.70   48           |  0 0.923 0.661  0.777   0   3   0 0  0  18.39/ 18.39  958           |  0 0.923 0.661  0.777   0   3   0 0  0  26.57/ 26.57  958           | 0.147 0.102 0.050
  cyclase_c2_c1          190  28    2 |  0 0.882 0.564  0.705   0   2   1 0  0   5.00/  5.00   56           |  0 0.869 0.561  0.699   0   0   2 0  0  25.63/ 25.63 1001           |  0 0.864 0.559  0.696   0   0   2 0  0  20.60/ 20.60  966           | 0.195 0.243 0.056
  galpha_7cfn_1cs4       232  86   30 |  0 0.782 0.557  0.703   0   0   0 0  0  17.19/ 17.19   82           |  0 0.760 0.561  0.713   0   1   0 1  0  47.47/ 47.47 1018           |  0 0.751 0.561  0.655   0   3   0 1  0  26.21/ 26.21  968           | 0.362 0.656 0.081
  vhh_7cfn_1a0q          128  49   13 |  0 0.823 0.586  0.661   0   0   0 0  0   3.69/  3.69   48           |  0 0.817 0.602  0.669   0   1   0 0  0  25.58/ 25.58  993           |  0 0.812 0.602  0.664   0   1   0 0  0  23.24/ 23.24  992           | 0.144 0.159 0.048
  asp_struc3_struc2      323  56    3 |  0 0.956 0.737  0.827   0   7   0 0  0   7.14/  7.14   87           |  0 0.954 0.731  0.832   0   0   1 0  0  44.36/ 44.36 1021           |  0 0.943 0.724  0.823   0   1   1 0  0  44.18/ 44.18  984           | 0.161 0.162 0.086
  asp_struc1_struc3      323  29    3 |  0 0.925 0.597  0.685   0   0   1 0  0   7.98/  7.98   85           |  0 0.923 0.599  0.699   0   2   2 1  0  23.00/ 23.00  990           |  0 0.923 0.599  0.699   0   2   2 1  0  25.05/ 25.05  990           | 0.347 0.319 0.086
  asp_struc2_struc1      318  27    2 |  0 0.897 0.548  0.680   0   0   0 0  0   8.37/  8.37   83           |  0 0.887 0.536  0.680   0   7   0 0  0  25.91/ 25.91  983           |  0 0.887 0.536  0.680   0   7   0 0  0  22.58/ 22.58  983           | 0.323 0.371 0.085
  tnfr_3ij2_2hey          43  44    1 |  0 0.775 0.744  0.795   0   0   0 0  0   0.88/  0.88   27           |  0 0.729 0.703  0.736   0   0   1 0  0  19.56/ 19.56  945           |  0 0.729 0.703  0.736   0   0   1 0  0  10.40/ 10.40  945           | 0.045 0.085 0.029
  tnfr_1jma_1ext          44  34    0 |  0 0.848 0.830  0.800   0   0   0 0  0   0.53/  0.53   27           |  0 0.852 0.824  0.824   0   0   0 0  0  11.56/ 11.56  938           |  0 0.852 0.824  0.824   0   0   0 0  0   7.79/  7.79  939           | 0.046 0.068 0.029
  znf_3znf_1sp2           30  27    3 |  0 0.545 0.583  0.598   0   0   0 0  0   0.44/  0.44   26           |  0 0.539 0.600  0.581   0   0   1 0  0  12.34/ 12.34  985           |  0 0.539 0.600  0.538   0   0   1 0  0   4.73/  4.73  949           | 0.036 0.093 0.027
  galpha_1cs4_7cfn       329  86  124 |  0 0.587 0.406  0.489   0   3   0 0  0  15.18/ 15.18   75           |  0 0.599 0.397  0.478   0   3   0 0  0  51.87/ 51.87 1031           |  0 0.599 0.397  0.478   0   3   0 0  0  82.54/ 82.54 1032           | 0.293 0.184 0.072
  asp_struc3_struc2_cut  323  58  112 |  0 0.670 0.491  0.504   0   1   1 0  0  17.38/ 17.38   70           |  0 0.655 0.524  0.515   0   5   1 0  0  48.59/ 48.59 1022           |  0 0.643 0.519  0.508   0   6   1 0  0  55.60/ 55.60 1021           | 0.358 0.313 0.068
  vl_1a0q_7cfn           211  25  105 |  0 0.471 0.300  0.358   0   1   0 0  0   4.41/  4.41   45           |  0 0.516 0.316  0.401   0   0   1 1  0  79.82/ 79.82 1047           |  0 0.457 0.314  0.316   0   1   1 1  0  20.62/ 20.62  959           | 0.055 0.214 0.043
  cyclase_1fx2_c2        235  20   35 |  0 0.672 0.403  0.488   0   0   0 0  0  14.15/ 14.15   55           |  0 0.669 0.384  0.488   0   1   1 0  0  55.85/ 55.85 1029           |  0 0.657 0.384  0.465   0   1   1 0  0  55.26/ 55.26 1024           | 0.253 0.256 0.053
  fab_light_heavy        211  21   35 |  0 0.558 0.338  0.444   0   4   1 0  0  11.04/ 11.04   50           |  0 0.527 0.342  0.442   0   5   1 0  0  74.92/ 74.92 1026           |  0 0.525 0.344  0.408   0   6   1 0  0  30.24/ 30.24 1015           | 0.147 0.365 0.049
  gal3_3v2u_c_d_cut      506 100   64 |  0 0.880 0.818  0.760   0   2   0 0  0  42.23/ 42.23  132           |  0 0.874 0.813  0.753   0   3   0 0  0  59.67/ 59.67 1046           |  0 0.874 0.813  0.753   0   3   0 0  0  44.48/ 44.48 1046           | 0.708 0.949 0.126
  means, first 13 pairs: ours 0.857, 0.661, 0.733, 0 bonds off, 9 angles
    off (worst 26.7 deg), 2 new cis peptides, 0 D, 0 clashes; promod3 -t
    0.849, 0.659, 0.733 (15 angles, 7 cis, 2 D); promod3 0.846, 0.659,
    0.723;
  hard pairs: ours 0.592, 0.388, 0.457, 0 bonds off, 9 angles off, 2 cis,
    0 D, 0 clashes; promod3 -t 0.593, 0.393, 0.465; promod3 0.576, 0.392,
    0.435;
  long pair: ours 0.880, 0.818, 0.760, 0 bonds, 2 angles off (N-CA-C 123
    deg), 0 cis, 0 D, 0 clashes; both promod3 runs 0.874, 0.813, 0.753;
  time ours/promod3 -t 0.249 over all pairs, 0.228 on the 9 targets of
  200-350 residues; ours/promod3 0.300 and 0.284 (0.345 on the 4 ordinary
  targets of 200-350 residues); the protocol of three starts below, run
  the same day on the same cores without the peers, against these peer
  times: 0.384 and 0.407 (-t), 0.464 and 0.507 (without -t; 0.689 on the
  4 ordinary ones); two-template jobs not run.
The run before (three starts; the kept start's scores per start: the
two-stick start kept on 4 of the 13 pairs, the better of the first two
scoring 0.857, 0.661, 0.733):
Three starts (the example's protocol of three starts: as built, interpolated
Run of the soft-sphere change alone (the three-start protocol, then one more
minimisation of the kept model with the soft sphere at RADII_FACTOR 0.90
instead of 0.84; 1 run each, cores 1, 2 and 3 of an 8-core machine under
a load of about 30, pairs side by side; promod3's cells from a run of the
same day under the same load, so no time ratio is given):
  pair                     n id%  gap   ov | ours: st TM    GDT-HA lDDT  bnd D cl   ov s(min/med)    MB | promod3: st TM    GDT-HA lDDT  bnd D cl   ov s(min/med)    MB
  cytc_1m60_1u74         104  62    1  1.9|  0 0.908 0.673  0.723   0 0  0  0.0   2.79/  2.79   44|  0 0.906 0.671  0.728   0 0  0  0.0   6.61/  6.61  991
  cytc_1lfm_1cih         103  58    0  0.0|  0 0.973 0.886  0.853   0 0  0  0.0   2.55/  2.55   42|  0 0.973 0.891  0.858   0 0  0  0.0  14.29/ 14.29  943
  hb_beta_alpha          146  43    4  0.0|  0 0.905 0.635  0.742   0 0  0  0.0   5.14/  5.14   48|  0 0.899 0.632  0.730   0 0  0  1.4  12.73/ 12.73  960
  hb_alpha_beta          141  43    2  0.0|  0 0.923 0.663  0.761   0 0  0  0.0   3.85/  3.85   48|  0 0.923 0.661  0.777   0 0  0  0.7  13.12/ 13.12  958
  cyclase_c2_c1          190  28    2  0.0|  0 0.882 0.566  0.705   0 0  0  0.0   6.52/  6.52   56|  0 0.869 0.561  0.699   0 0  0  2.1  19.60/ 19.60 1001
  galpha_7cfn_1cs4       232  86   30  0.0|  0 0.780 0.555  0.701   0 0  0  0.0  18.15/ 18.15   82|  0 0.760 0.561  0.713   0 1  0  0.0  51.47/ 51.47 1018
  vhh_7cfn_1a0q          128  49   13  0.0|  0 0.823 0.588  0.661   0 0  0  0.0   4.28/  4.28   48|  0 0.817 0.602  0.669   0 0  0  0.8  40.93/ 40.93  992
  asp_struc3_struc2      323  56    3  0.0|  0 0.957 0.740  0.828   0 0  0  0.0  11.51/ 11.51   88|  0 0.954 0.731  0.832   0 0  0  0.0  40.66/ 40.66 1021
  asp_struc1_struc3      323  29    3  5.0|  0 0.926 0.601  0.685   0 0  0  0.0  18.22/ 18.22   85|  0 0.923 0.599  0.699   0 1  0  0.3  19.50/ 19.50  990
  asp_struc2_struc1      318  27    2  1.6|  0 0.898 0.553  0.682   0 0  0  0.0  11.14/ 11.14   83|  0 0.887 0.536  0.680   0 0  0  0.3  13.05/ 13.05  983
  tnfr_3ij2_2hey          43  44    1  0.0|  0 0.777 0.744  0.795   0 0  0  0.0   0.54/  0.54   27|  0 0.729 0.703  0.736   0 0  0  0.0  10.05/ 10.05  945
  tnfr_1jma_1ext          44  34    0  4.5|  0 0.852 0.801  0.815   0 0  0  0.0   0.51/  0.51   27|  0 0.852 0.824  0.824   0 0  0  0.0   7.94/  7.94  938
  znf_3znf_1sp2           30  27    3 23.3|  0 0.546 0.583  0.598   0 0  0  0.0   0.44/  0.44   26|  0 0.539 0.600  0.581   0 0  0  0.0   8.47/  8.47  985
  galpha_1cs4_7cfn       329  86  124  0.0|  0 0.586 0.405  0.489   0 0  0  0.0  18.83/ 18.83   75|  0 0.599 0.397  0.478   0 0  0  0.6  78.80/ 78.80 1031
  asp_struc3_struc2_cut  323  58  112  0.0|  0 0.669 0.491  0.504   0 0  0  0.0  26.44/ 26.44   71|  0 0.655 0.524  0.515   0 0  0  0.9  54.65/ 54.65 1022
  vl_1a0q_7cfn           211  25  105  0.0|  0 0.471 0.299  0.359   0 0  0  0.0   6.80/  6.80   44|  0 0.516 0.316  0.401   0 1  0  0.5  76.95/ 76.95 1047
  cyclase_1fx2_c2        235  20   35  1.3|  0 0.673 0.402  0.488   0 0  0  0.0   9.22/  9.22   56|  0 0.669 0.384  0.488   0 0  0  0.9  43.52/ 43.52 1029
  fab_light_heavy        211  21   35  0.0|  0 0.556 0.339  0.443   0 0  0  0.0   6.19/  6.19   50|  0 0.527 0.342  0.442   0 0  0  0.0  51.11/ 51.11 1026
  means, first 13 pairs: ours TM-score 0.858, GDT-HA 0.661, lDDT 0.735
    (0.8577, 0.6606, 0.7345), 0 bonds off (worst 0.15 A), 0 D, 0 clashes,
    overlaps per 100 residues 0.0 on every model; promod3 0.849, 0.659,
    0.733, 0 bonds off, 2 D, 0 clashes, overlaps 0.0-2.1 (mean 0.4); the
    true structures 0.0-5.0 and 23.3 (znf_3znf_1sp2, an NMR structure);
  hard pairs: ours 0.591, 0.387, 0.457 (0.5910, 0.3872, 0.4566), 0 bonds
    off (worst 0.11 A), 0 D, 0 clashes, overlaps 0.0 on every model;
    promod3 0.593, 0.393, 0.465, 0, 1 D, 0, overlaps 0.0-0.9; the true
    structures 0.0-1.3; every run of both with status 0;
  two templates: 2.25 times the one-template job on 2tpl_asp_struc1
    (30.7 s against 13.7 s; TM-score 0.924 against 0.926, lDDT 0.696
    against 0.685), 2.87 times on 2tpl_cytc_1m60 (5.6 s against 1.9 s;
    0.908 and 0.727 against 0.908 and 0.723); no overlaps in the four
    models, but the two-template model of struc1 has one contact at the
    2.2 A line (ARG145 N against HIS146 N, 2.20 A: a squeezed psi, the
    two atoms three bonds apart and outside the soft sphere's pairs).
The same day, before (RADII_FACTOR 0.84), ours: means 0.857, 0.660,
0.734 and 0.592, 0.388, 0.457, overlaps per 100 residues 11.4-87.0 on the
first 13 pairs (mean 38.4) and 23.2-122.3 on the hard ones (mean 86.1):
  cytc_1m60_1u74         104  62    1  1.9|  0 0.908 0.671  0.722   0 0  0 15.4   1.93/  1.93   44
  cytc_1lfm_1cih         103  58    0  0.0|  0 0.973 0.886  0.853   0 0  0 13.6   3.13/  3.13   41
  hb_beta_alpha          146  43    4  0.0|  0 0.905 0.639  0.740   0 0  0 53.4   4.33/  4.33   48
  hb_alpha_beta          141  43    2  0.0|  0 0.923 0.665  0.760   0 0  0 27.7   3.33/  3.33   48
  cyclase_c2_c1          190  28    2  0.0|  0 0.882 0.564  0.705   0 0  0 70.5   6.72/  6.72   56
  galpha_7cfn_1cs4       232  86   30  0.0|  0 0.780 0.557  0.701   0 0  0 44.0  19.05/ 19.05   82
  vhh_7cfn_1a0q          128  49   13  0.0|  0 0.823 0.586  0.661   0 0  0 57.8   3.57/  3.57   48
  asp_struc3_struc2      323  56    3  0.0|  0 0.956 0.737  0.827   0 0  0 30.7  11.35/ 11.35   88
  asp_struc1_struc3      323  29    3  5.0|  0 0.925 0.597  0.685   0 0  0 87.0  14.39/ 14.39   85
  asp_struc2_struc1      318  27    2  1.6|  0 0.898 0.553  0.683   0 0  0 54.4  13.56/ 13.56   83
  tnfr_3ij2_2hey          43  44    1  0.0|  0 0.775 0.744  0.795   0 0  0 14.0   0.92/  0.92   27
  tnfr_1jma_1ext          44  34    0  4.5|  0 0.852 0.801  0.813   0 0  0 11.4   0.90/  0.90   27
  znf_3znf_1sp2           30  27    3 23.3|  0 0.545 0.583  0.598   0 0  0 20.0   0.66/  0.66   26
  galpha_1cs4_7cfn       329  86  124  0.0|  0 0.587 0.406  0.489   0 0  0 108.2  19.26/ 19.26   75
  asp_struc3_struc2_cut  323  58  112  0.0|  0 0.670 0.491  0.504   0 0  0 105.3  33.04/ 33.04   71
  vl_1a0q_7cfn           211  25  105  0.0|  0 0.471 0.300  0.358   0 0  0 23.2   9.19/  9.19   45
  cyclase_1fx2_c2        235  20   35  1.3|  0 0.672 0.403  0.488   0 0  0 71.5  10.57/ 10.57   56
  fab_light_heavy        211  21   35  0.0|  0 0.558 0.338  0.444   0 0  0 122.3   8.94/  8.94   50
runs with the schedule, two-stick runs with the schedule; then, only when
the kept model has heavy bond-length violations, the restraints made again
without template distances beside deletions and a two-stick and a
one-stick start; the kept start the one with the fewest heavy bond and
angle violations, then the lower objective; two-template example with
SPLINE_ON_SITE = OFF; distance, soft-sphere and form-4 terms evaluated in
batches; 1 run each, cores 2, 3 and 4 of a loaded 8-core machine, pairs
side by side, the same peers as below):
  pair                     n id%  gap | ours: st TM    GDT-HA lDDT  bnd D cl s(min/med)    MB | promod3: st TM    GDT-HA lDDT  bnd D cl s(min/med)    MB
  cytc_1m60_1u74         104  62    1 |  0 0.908 0.671  0.722   0 0  0   1.96/  1.96   44 |  0 0.906 0.671  0.728   0 0  0   6.84/  6.84  990
  cytc_1lfm_1cih         103  58    0 |  0 0.973 0.886  0.853   0 0  0   2.98/  2.98   42 |  0 0.973 0.891  0.858   0 0  0   8.61/  8.61  942
  hb_beta_alpha          146  43    4 |  0 0.905 0.639  0.740   0 0  0   4.13/  4.13   48 |  0 0.899 0.632  0.730   0 0  0   7.85/  7.85  960
  hb_alpha_beta          141  43    2 |  0 0.923 0.665  0.760   0 0  0   4.44/  4.44   48 |  0 0.923 0.661  0.777   0 0  0   8.98/  8.98  958
  cyclase_c2_c1          190  28    2 |  0 0.882 0.564  0.705   0 0  0   5.42/  5.42   56 |  0 0.869 0.561  0.699   0 0  0   9.63/  9.63 1001
  galpha_7cfn_1cs4       232  86   30 |  0 0.780 0.557  0.701   0 0  0  23.55/ 23.55   82 |  0 0.760 0.561  0.713   0 1  0  37.65/ 37.65 1018
  vhh_7cfn_1a0q          128  49   13 |  0 0.823 0.586  0.661   0 0  0   3.54/  3.54   48 |  0 0.817 0.602  0.669   0 0  0  16.87/ 16.87  992
  asp_struc3_struc2      323  56    3 |  0 0.956 0.737  0.827   0 0  0   9.50/  9.50   87 |  0 0.954 0.731  0.832   0 0  0  24.71/ 24.71 1021
  asp_struc1_struc3      323  29    3 |  0 0.925 0.597  0.685   0 0  0  13.59/ 13.59   84 |  0 0.923 0.599  0.699   0 1  0  18.82/ 18.82  989
  asp_struc2_struc1      318  27    2 |  0 0.898 0.553  0.683   0 0  0  16.03/ 16.03   83 |  0 0.887 0.536  0.680   0 0  0  11.17/ 11.17  982
  tnfr_3ij2_2hey          43  44    1 |  0 0.775 0.744  0.795   0 0  0   0.60/  0.60   27 |  0 0.729 0.703  0.736   0 0  0   6.24/  6.24  945
  tnfr_1jma_1ext          44  34    0 |  0 0.852 0.801  0.813   0 0  0   0.54/  0.54   27 |  0 0.852 0.824  0.824   0 0  0   4.72/  4.72  938
  znf_3znf_1sp2           30  27    3 |  0 0.545 0.583  0.598   0 0  0   0.41/  0.41   26 |  0 0.539 0.600  0.581   0 0  0   5.73/  5.73  984
  galpha_1cs4_7cfn       329  86  124 |  0 0.587 0.406  0.489   0 0  0  22.13/ 22.13   75 |  0 0.599 0.397  0.478   0 0  0  61.87/ 61.87 1031
  asp_struc3_struc2_cut  323  58  112 |  0 0.670 0.491  0.504   0 0  0  25.70/ 25.70   71 |  0 0.655 0.524  0.515   0 0  0  50.20/ 50.20 1021
  vl_1a0q_7cfn           211  25  105 |  0 0.471 0.300  0.358   0 0  0   6.52/  6.52   44 |  0 0.516 0.316  0.401   0 1  0  65.96/ 65.96 1047
  cyclase_1fx2_c2        235  20   35 |  0 0.672 0.403  0.488   0 0  0   8.68/  8.68   56 |  0 0.669 0.384  0.488   0 0  0  30.66/ 30.66 1029
  fab_light_heavy        211  21   35 |  0 0.558 0.338  0.444   0 0  0   6.22/  6.22   50 |  0 0.527 0.342  0.442   0 0  0  37.04/ 37.04 1026
  means, first 13 pairs: ours TM-score 0.857, GDT-HA 0.660, lDDT 0.734
    (0.8573, 0.6602, 0.7341), 0 bonds off (worst 0.12 A), 0 D, 0 clashes;
    promod3 0.849, 0.659, 0.733 (0.8485, 0.6594, 0.7328), 0 bonds off, 2 D,
    0 clashes;
  hard pairs: ours 0.592, 0.388, 0.457, 0 bonds off (worst 0.11 A), 0 D,
    0 clashes; promod3 0.593, 0.393, 0.465, 0, 1 D, 0; every run of both
    with status 0;
  time ours/promod3 0.377 over all pairs, 0.390 on the 9 targets of
  200-350 residues (0.469 before the distance and soft-sphere terms were
  batched); peak memory 0.056;
  two templates: 2.54 times the one-template job on 2tpl_asp_struc1 (44.3
  s against 17.4 s; TM-score 0.924 against 0.925, lDDT 0.696 against
  0.685), 2.87 times on 2tpl_cytc_1m60 (5.9 s against 2.05 s; 0.908 and
  0.727 against 0.908 and 0.722), all four models clean (before the
  batching of distance terms, which speeds the one-template job more:
  1.69 and 2.35; form-4 terms one at a time: 3.7 and 4.9).
An earlier run (two starts, the second from two sticks, the kept start
the one with fewer heavy bond and angle violations; no deletion flanks
freed, no further start; form-4 terms one at a time; 1 run each, cores 3
and 4 of a loaded 8-core machine; promod3's times there were taken under
heavier load):
  pair                    n id% gap | ours: st TM    GDT-HA lDDT bnd D cl     s   MB | promod3: TM GDT-HA lDDT bnd D cl s MB
  cytc_1m60_1u74        104  62   1 |  0 0.907 0.668  0.720   0 0 0   2.21   40 | 0.906 0.671  0.728   0 0 0  18.07  990
  cytc_1lfm_1cih        103  58   0 |  0 0.973 0.886  0.853   0 0 0   3.24   39 | 0.973 0.891  0.858   0 0 0  16.47  943
  hb_beta_alpha         146  43   4 |  0 0.900 0.637  0.735   0 0 0   4.47   45 | 0.899 0.632  0.730   0 0 0  20.13  960
  hb_alpha_beta         141  43   2 |  0 0.923 0.665  0.761   0 0 0   4.99   45 | 0.923 0.661  0.777   0 0 0  27.96  958
  cyclase_c2_c1         190  28   2 |  0 0.882 0.564  0.705   0 0 0   6.84   51 | 0.869 0.561  0.699   0 0 0  26.65 1001
  galpha_7cfn_1cs4      232  86  30 |  0 0.764 0.558  0.682   4 0 0  13.09   67 | 0.760 0.561  0.713   0 1 0  50.45 1018
  vhh_7cfn_1a0q         128  49  13 |  0 0.818 0.594  0.653   0 0 0   5.01   47 | 0.817 0.602  0.669   0 0 0  31.17  993
  asp_struc3_struc2     323  56   3 |  0 0.956 0.737  0.827   0 0 0  11.17   76 | 0.954 0.731  0.832   0 0 0  42.50 1021
  asp_struc1_struc3     323  29   3 |  0 0.925 0.605  0.690   0 0 0   9.95   73 | 0.923 0.599  0.699   0 1 0  27.21  990
  asp_struc2_struc1     318  27   2 |  0 0.899 0.556  0.682   0 0 0  14.21   71 | 0.887 0.536  0.680   0 0 0  27.17  983
  tnfr_3ij2_2hey         43  44   1 |  0 0.775 0.744  0.795   0 0 0   0.96   27 | 0.729 0.703  0.736   0 0 0  31.95  945
  tnfr_1jma_1ext         44  34   0 |  0 0.856 0.812  0.808   0 0 0   1.46   27 | 0.852 0.824  0.824   0 0 0  31.72  938
  znf_3znf_1sp2          30  27   3 |  0 0.545 0.583  0.598   0 0 0   0.77   26 | 0.539 0.600  0.581   0 0 0  22.15  985
  galpha_1cs4_7cfn      329  86 124 |  0 0.586 0.405  0.489   3 0 1  14.70   68 | 0.599 0.397  0.478   0 0 0 114.48 1031
  asp_struc3_struc2_cut 323  58 112 |  0 0.668 0.512  0.515   0 0 0  10.38   62 | 0.655 0.524  0.515   0 0 0 116.62 1022
  vl_1a0q_7cfn          211  25 105 |  0 0.471 0.300  0.358   0 0 0   6.97   43 | 0.516 0.316  0.401   0 1 0 133.04 1047
  cyclase_1fx2_c2       235  20  35 |  0 0.673 0.396  0.487   0 0 0   6.34   53 | 0.669 0.384  0.488   0 0 0  56.84 1029
  fab_light_heavy       211  21  35 |  0 0.561 0.350  0.444   0 0 0   4.85   47 | 0.527 0.342  0.442   0 0 0  50.14 1026
  means, first 13 pairs: ours TM-score 0.856, GDT-HA 0.662, lDDT 0.732, 4
    bonds off (galpha_7cfn_1cs4, worst 0.43 A), 0 D, 0 clashes; promod3
    0.849, 0.659, 0.733, 0 bonds off, 2 D, 0 clashes;
  hard pairs: ours 0.592, 0.392, 0.459, 3 bonds off (galpha_1cs4_7cfn,
    worst 0.24 A), 0 D, 1 clash; promod3 0.593, 0.393, 0.465, 0, 1 D, 0;
    every run of both with status 0;
  time ours/promod3 0.144 over all pairs, 0.148 on the 9 targets of
  200-350 residues; peak memory 0.051;
  two templates: 5.1 times the one-template job on 2tpl_asp_struc1 (67.4 s
  against 13.1 s; TM-score 0.924 against 0.925, lDDT 0.696 against 0.690),
  3.9 times on 2tpl_cytc_1m60 (7.5 s against 1.95 s; 0.911 and 0.733
  against 0.907 and 0.720), all four models clean.
Before (the example's protocol of two starts described below, as it was
when the hard pairs came in; 2 runs each, medians, cores 1 and 2 of a
loaded 8-core machine, pairs side by side; promod3 3.2.1, OpenStructure
2.3.1, TM-align of Debian 12; s: processor seconds, MB: peak memory):
  pair                    n id% gap | ours: st TM    GDT-HA lDDT bnd D cl     s   MB | promod3: TM GDT-HA lDDT bnd D cl s MB
  cytc_1m60_1u74        104  62   1 |  0 0.907 0.668  0.720   0 0 0   2.74   40 | 0.906 0.671  0.728   0 0 0  15.62  990
  cytc_1lfm_1cih        103  58   0 |  0 0.972 0.871  0.859   0 0 0   3.25   39 | 0.973 0.891  0.858   0 0 0  13.02  943
  hb_beta_alpha         146  43   4 |  0 0.905 0.639  0.740   0 0 0   5.70   45 | 0.899 0.632  0.730   0 0 0  15.43  960
  hb_alpha_beta         141  43   2 |  0 0.923 0.665  0.760   0 0 0   3.04   44 | 0.923 0.661  0.777   0 0 0  14.45  958
  cyclase_c2_c1         190  28   2 |  0 0.879 0.568  0.699   0 0 0   7.11   51 | 0.869 0.561  0.699   0 0 0  19.38 1002
  galpha_7cfn_1cs4      232  86  30 |  0 0.780 0.560  0.709   4 0 0   7.29   68 | 0.760 0.561  0.713   0 1 0  36.47 1018
  vhh_7cfn_1a0q         128  49  13 |  0 0.823 0.586  0.661   0 0 0   4.83   47 | 0.817 0.602  0.669   0 0 0  22.27  993
  asp_struc3_struc2     323  56   3 |  0 0.955 0.733  0.821   0 0 0  10.26   76 | 0.954 0.731  0.832   0 0 0  31.11 1021
  asp_struc1_struc3     323  29   3 |  0 0.925 0.597  0.685   0 0 0  10.79   74 | 0.923 0.599  0.699   0 1 0  20.66  990
  asp_struc2_struc1     318  27   2 |  0 0.897 0.548  0.680   0 0 0  12.71   71 | 0.887 0.536  0.680   0 0 0  20.84  983
  tnfr_3ij2_2hey         43  44   1 |  0 0.775 0.744  0.795   0 0 0   0.88   27 | 0.729 0.703  0.736   0 0 0  12.87  945
  tnfr_1jma_1ext         44  34   0 |  0 0.848 0.830  0.800   0 0 0   0.80   27 | 0.852 0.824  0.824   0 0 0  13.36  939
  znf_3znf_1sp2          30  27   3 |  0 0.545 0.583  0.598   0 0 0   0.81   27 | 0.539 0.600  0.581   0 0 0  18.84  985
  galpha_1cs4_7cfn      329  86 124 |  0 0.600 0.401  0.492 132 1 4  23.08   68 | 0.599 0.397  0.478   0 0 0 104.92 1032
  asp_struc3_struc2_cut 323  58 112 |  0 0.659 0.461  0.500 149 2 0  14.23   63 | 0.655 0.524  0.515   0 0 0  74.72 1022
  vl_1a0q_7cfn          211  25 105 |  0 0.471 0.300  0.358   0 0 0   7.26   43 | 0.516 0.316  0.401   0 1 0 125.27 1047
  cyclase_1fx2_c2       235  20  35 |  0 0.690 0.385  0.478  56 0 2  11.11   53 | 0.669 0.384  0.488   0 0 0  58.40 1029
  fab_light_heavy       211  21  35 |  0 0.556 0.340  0.434  13 0 1   6.92   47 | 0.527 0.342  0.442   0 0 0  71.39 1027
  means, first 13 pairs: ours TM-score 0.857, GDT-HA 0.661, lDDT 0.733, 4 bonds
    off (galpha_7cfn_1cs4, worst 0.44 A), 0 D, 0 clashes; promod3 0.849,
    0.659, 0.733, 0 bonds off, 2 D, 0 clashes;
  hard pairs: ours 0.595, 0.377, 0.453, 350 bonds off (worst 1.77 A), 3 D,
    7 clashes, every run with status 0; promod3 0.593, 0.393, 0.465, 0
    bonds off (worst 0.08 A), 1 D, 0 clashes;
  time ours/promod3 0.193 over all pairs, 0.191 on the 9 targets of
  200-350 residues; peak memory 0.051;
  two templates (the one-template job with both codes; template distances
  become 58-point splines): 12.2 times the one-template job on
  2tpl_asp_struc1 (138 s against 11.4 s), 10.3 times on 2tpl_cytc_1m60.
The run before, with one minimisation from the model as built and template
distances up to 8 A, gave means 0.851, 0.653 and 0.725 at 0.052 of
promod3's time; what it lost, and the trials:
Per residue (OpenStructure's
local lDDT, residues within two positions of an insertion, a deletion or
an uncovered end apart from the rest):
  - where the target has residues without a template the models lose
    most: the 30 N-terminal and 11 C-terminal residues of galpha (C-alpha
    lDDT -0.33 there), the 13-residue insertion of the nanobody's third
    loop (vhh, which also drags its core by -0.06) and the two-residue
    insertion of haemoglobin alpha (-0.06).  Those residues start from the
    topology's internal coordinates, an extended chain (all 27 first
    residues of the galpha model keep extended phi/psi; the true structure
    is a helix), and conjugate gradients stay in the basin of the
    multimodal phi/psi restraints they start in, where promod3 samples
    loops from its fragment database and termini by Monte Carlo (-t);
  - in the aligned core C-alpha lDDT agrees within 0.01 (but vhh), while
    all-atom lDDT is 0.002-0.022 lower (side chains: ours follow the
    template's chi classes and the statistical chi restraints, promod3
    repacks them with its rotamer library and energy).
Building the missing residues by 3D_INTERPOLATION instead raised vhh
(TM-score 0.821, lDDT 0.657) and galpha (lDDT 0.703) but left tangled
insertions (6 clashes in vhh, 1 in galpha, atoms 1.5 A apart) and lowered
lDDT on most other pairs tried (by 0.005-0.012); 1,000 minimiser
evaluations instead of 300 changed the means by 0.003 or less, and a
dynamics stage of the loop atoms (400 K, 300 steps) between minimisations
lowered them (mean TM-score 0.832); distance restraints on main-chain
and CB atoms only lowered mean lDDT to 0.715 (side chains lose the
template's contacts).
Trials on all 13 pairs without the peer (1 run each; mean TM-score,
GDT-HA, lDDT; every model without D residues and clashes unless said):
  one minimisation, template distances to 8 A       0.852 0.652 0.726
  the standard span schedule (MAKE_SCHEDULE 1)      0.848 0.650 0.726
  3D_INTERPOLATION and that schedule                0.847 0.647 0.723
  the same with the quick schedule (2)              0.847 0.645 0.721
  DISTANCE_STDEV_SCALE 1.0 1.5                      0.853 0.654 0.728
  distances to 10 A                                 0.854 0.658 0.729 (1 clash)
  distances to 12 A                                 0.855 0.662 0.730 (4 clashes, 2 D)
  distances to 10 A, SPHERE_STDV 0.025              0.853 0.655 0.729
  distances to 12 A, SPHERE_STDV 0.025              0.854 0.656 0.730
  the same, 600 evaluations                         0.855 0.658 0.731
  distances to 14 A, SPHERE_STDV 0.025              0.855 0.661 0.731 (1 clash)
  two starts, lower objective kept (8 A)            0.855 0.655 0.728
  two starts, 10 A, SPHERE_STDV 0.025               0.855 0.659 0.730
  two starts, 12 A, SPHERE_STDV 0.025 (example)     0.857 0.661 0.733
  the same, quick schedule in the second start      0.856 0.660 0.731
Setting the phi/psi of the loop residues to their restraints' heaviest
class (ROTATE_DIHEDRALS) before minimising wrecked the models (TM-score
0.235 on vhh: the turn moves the whole chain past an insertion), and
side-chain dihedrals set that way lowered lDDT.
"""
import concurrent.futures
import math
import os
import queue
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SRC, "tests", "cross"))
from model_job_cross import read_chain, inverted_residues, tm_score, overlaps  # noqa: E402

try:
    import gemmi
    import numpy as np
    import ramachandran
    import side_chains
except ImportError:
    print("gemmi or numpy is not installed: skipped")
    sys.exit(77)

TC = "/usr/share/doc/t-coffee/examples/"
CYT = "/usr/share/doc/theseus/examples/cytochromes/"
EMB = "/usr/share/EMBOSS/test/data/structure/"
BIO = "/usr/share/doc/python-biopython-doc/Tests/PDB/"
FAB = "/usr/share/freesasa/test-data/1a0q.pdb"
# (name, target file, chain, template file, chain[, template residues cut
# out (first, last), numbered 1..n as read]); chain None: the only one.
PAIRS = [
    ("cytc_1m60_1u74", CYT + "d1m60a_.pdb.gz", None, CYT + "d1u74d_.pdb.gz", None),
    ("cytc_1lfm_1cih", CYT + "d1lfma_.pdb.gz", None, CYT + "d1cih__.pdb.gz", None),
    ("hb_beta_alpha", EMB + "2hhb.ent", "B", EMB + "2hhb.ent", "A"),
    ("hb_alpha_beta", EMB + "2hhb.ent", "A", EMB + "2hhb.ent", "B"),
    ("cyclase_c2_c1", EMB + "pdb/1cs4.ent", "B", EMB + "pdb/1cs4.ent", "A"),
    ("galpha_7cfn_1cs4", BIO + "7CFN.cif.gz", "A", EMB + "pdb/1cs4.ent", "C"),
    ("vhh_7cfn_1a0q", BIO + "7CFN.cif.gz", "N", FAB, "H"),
    ("asp_struc3_struc2", TC + "struc3.pdb.gz", None, TC + "struc2.pdb.gz", None),
    ("asp_struc1_struc3", TC + "struc1.pdb.gz", None, TC + "struc3.pdb.gz", None),
    ("asp_struc2_struc1", TC + "struc2.pdb.gz", None, TC + "struc1.pdb.gz", None),
    ("tnfr_3ij2_2hey", TC + "3IJ22.pdb.gz", None, TC + "2HEY2.pdb.gz", None),
    ("tnfr_1jma_1ext", TC + "1JMA2.pdb.gz", None, TC + "1EXT2.pdb.gz", None),
    ("znf_3znf_1sp2", "/usr/share/doc/mustang/examples/3znf.pdb", None, "/usr/share/doc/mustang/examples/1sp2.pdb", None),
]
# Hard pairs: long stretches without a template, low identity.
HARD = [
    ("galpha_1cs4_7cfn", EMB + "pdb/1cs4.ent", "C", BIO + "7CFN.cif.gz", "A"),
    ("asp_struc3_struc2_cut", TC + "struc3.pdb.gz", None, TC + "struc2.pdb.gz", None, (161, 270)),
    ("vl_1a0q_7cfn", FAB, "L", BIO + "7CFN.cif.gz", "N"),
    ("cyclase_1fx2_c2", EMB + "pdb/1fx2.ent", "A", EMB + "pdb/1cs4.ent", "B"),
    ("fab_light_heavy", FAB, "L", FAB, "H"),
]
# Long targets: a chain of 500 residues or more modelled from another copy
# of the same protein with a long run cut out of the template's middle;
# (a 7th field: the target's residues left out, numbered 1..n as read,
# the rest renumbered 1..n).
LONG = [
    ("gal3_3v2u_c_d_cut", TC + "3V2U.pdb.gz", "C", TC + "3V2U.pdb.gz", "D", (225, 288), (1, 10)),
]
# Two-template jobs: (name, target file, chain, [(template file, chain), ...]);
# the first template alone is the one-template job they are timed against.
TWO_TEMPLATES = [
    ("2tpl_asp_struc1", TC + "struc1.pdb.gz", None, [(TC + "struc3.pdb.gz", None), (TC + "struc2.pdb.gz", None)]),
    ("2tpl_cytc_1m60", CYT + "d1m60a_.pdb.gz", None, [(CYT + "d1u74d_.pdb.gz", None), (CYT + "d1cih__.pdb.gz", None)]),
    ("2tpl_asp_struc2", TC + "struc2.pdb.gz", None, [(TC + "struc1.pdb.gz", None), (TC + "struc3.pdb.gz", None)]),
    ("2tpl_asp_struc3", TC + "struc3.pdb.gz", None, [(TC + "struc2.pdb.gz", None), (TC + "struc1.pdb.gz", None)]),
    # the second template much weaker than the first
    ("2tpl_vhh_7cfn", BIO + "7CFN.cif.gz", "N", [(FAB, "H"), (FAB, "L")]),
    ("2tpl_cyclase_c2", EMB + "pdb/1cs4.ent", "B", [(EMB + "pdb/1cs4.ent", "A"), (EMB + "pdb/1fx2.ent", "A")]),
]
# Systematic cuts: long chains (300-520 residues) each modelled from its
# template five times, each time with CUT_LENGTH template residues cut out
# around one of five places spread evenly along the template (centres at
# k/6 of its length, k = 1..5): (base name, target file, chain, template
# file, chain[, the target's residues left out as in LONG]).
CUT_CHAINS = [
    ("gal3_3v2u_c_d", TC + "3V2U.pdb.gz", "C", TC + "3V2U.pdb.gz", "D", (1, 10)),
    ("asp_struc3_struc2", TC + "struc3.pdb.gz", None, TC + "struc2.pdb.gz", None),
    ("asp_struc1_struc3", TC + "struc1.pdb.gz", None, TC + "struc3.pdb.gz", None),
]
CUT_LENGTH = 60
CUT_PLACES = 5
CHEMLIB = "/var/cache/openstructure/compounds.chemlib"
CLASH = 2.2
# Main-chain bond lengths (A) of Engh & Huber (1991), with their glycine
# and proline values; a bond is off when it is more than BOND_TOL away.
BOND_IDEAL = {("N", "CA"): 1.458, ("CA", "C"): 1.525, ("C", "O"): 1.231, ("CA", "CB"): 1.530}
BOND_RESIDUE = {("GLY", "N", "CA"): 1.451, ("GLY", "CA", "C"): 1.516, ("PRO", "N", "CA"): 1.466}
PEPTIDE = 1.329  # C(i)-N(i+1); 1.341 before a proline
PEPTIDE_PRO = 1.341
BOND_TOL = 0.15
# Main-chain angles (degrees) of Engh & Huber (1991) with their glycine
# and proline values (the residue named is the one whose N the angle
# holds in C-N-CA, the one before it in CA-C-N and O-C-N); an angle is an
# outlier when it is more than ANGLE_TOL away.
ANGLE_IDEAL = {("N", "CA", "C"): 111.2, ("CA", "C", "O"): 120.8, ("CA", "C", "+N"): 116.2,
               ("O", "C", "+N"): 122.7, ("C", "+N", "+CA"): 121.7}
ANGLE_RESIDUE = {("GLY", "N", "CA", "C"): 112.5, ("PRO", "N", "CA", "C"): 111.8, ("GLY", "CA", "C", "+N"): 116.4,
                 ("PRO", "C", "+N", "+CA"): 122.6, ("GLY", "C", "+N", "+CA"): 120.6}
ANGLE_TOL = 10.0
CIS = 30.0  # |omega| below this (degrees): a cis peptide
LINKED = 2.0  # C-N (A) up to which two residues numbered in a row are joined
SIZE_RANGE = (200, 350)  # target lengths of the second time ratio


def cut_residues(st, first, last):
    """The structure without residues first..last; the others keep their
    numbers, so that the file shows the break."""
    ch = st[0][0]
    for i in reversed(range(len(ch))):
        if first <= ch[i].seqid.num <= last:
            del ch[i]
    return st


def renumber(st):
    """The residues numbered 1..n in their order."""
    for i, r in enumerate(st[0][0]):
        r.seqid = gemmi.SeqId(i + 1, " ")
    return st


def tm_alignment(tmalign, tpl, native):
    """TM-align's alignment rows (template, target) of the two files."""
    out = subprocess.run([tmalign, tpl, native], capture_output=True, text=True, check=True).stdout
    lines = out.rstrip("\n").splitlines()
    return lines[-3], lines[-1]


def merge_alignments(rows):
    """One alignment of several templates and the target from pairwise
    (template, target) rows: each template's residues between two target
    residues get columns of their own, gaps in every other row."""
    n = len(rows[0][1].replace("-", ""))
    # per template: residues inserted before target residue i (i = n: after
    # the last), and the residue aligned with target residue i
    ins = [[""] * (n + 1) for _ in rows]
    at = [["-"] * n for _ in rows]
    for k, (trow, grow) in enumerate(rows):
        i = 0
        for a, b in zip(trow, grow):
            if a == "-" and b == "-":
                continue
            if b == "-":
                ins[k][i] += a
            else:
                at[k][i] = a
                i += 1
    target = rows[0][1].replace("-", "")
    out = [""] * (len(rows) + 1)
    for i in range(n + 1):
        for k in range(len(rows)):
            for j in range(len(rows) + 1):
                out[j] += ins[k][i] if j == k else "-" * len(ins[k][i])
        if i < n:
            for k in range(len(rows)):
                out[k] += at[k][i]
            out[-1] += target[i]
    return out


def longest_uncovered(trow, grow):
    """The longest run of target residues the template does not cover."""
    run = best = 0
    for a, b in zip(trow, grow):
        if b != "-":
            run = run + 1 if a == "-" else 0
            best = max(best, run)
    return best


ALIGNER_CMD = {"mafft": ["mafft", "--localpair", "--quiet"],
               "clustalo": ["clustalo", "--outfmt=fa", "-i"]}


def read_fasta(text):
    seqs, name = {}, None
    for line in text.splitlines():
        if line.startswith(">"):
            name = line[1:].split()[0]
            seqs[name] = ""
        elif name is not None:
            seqs[name] += line.strip()
    return seqs


def aligner_rows(aligner, d, template_seq, target_seq):
    """The (template, target) rows that the sequence aligner makes of the
    two sequences alone; it is run in d with an argument vector."""
    src = os.path.join(d, "seqs.fasta")
    with open(src, "w") as f:
        f.write(">tpl\n%s\n>target\n%s\n" % (template_seq, target_seq))
    out = subprocess.run(ALIGNER_CMD[aligner] + [src], capture_output=True, text=True, check=True, cwd=d).stdout
    seqs = {k: v.upper() for k, v in read_fasta(out).items()}
    rows = seqs.get("tpl"), seqs.get("target")
    if (rows[0] is None or rows[1] is None or len(rows[0]) != len(rows[1])
            or rows[0].replace("-", "") != template_seq or rows[1].replace("-", "") != target_seq):
        raise RuntimeError("%s gave no alignment of the two sequences as given" % aligner)
    # a column of two gaps carries nothing
    cols = [(a, b) for a, b in zip(*rows) if a != "-" or b != "-"]
    return "".join(a for a, _ in cols), "".join(b for _, b in cols)


def kabsch(p, q):
    """Rotation and translation moving p onto q (least squares)."""
    pc, qc = p.mean(0), q.mean(0)
    u, _, vt = np.linalg.svd((p - pc).T @ (q - qc))
    d = np.sign(np.linalg.det(u @ vt))
    r = u @ np.diag([1.0, 1.0, d]) @ vt
    return r, qc - pc @ r


def gdt_ha(model, native):
    """GDT-HA of C-alpha arrays (n x 3, nan where the model lacks the
    residue) matched by index."""
    n = len(native)
    ok = ~np.isnan(model).any(1)
    idx = np.nonzero(ok)[0]
    total = 0.0
    for cut in (0.5, 1.0, 2.0, 4.0):
        best = 0
        size = 4
        while size <= len(idx):
            for start in range(0, len(idx) - size + 1, max(1, size // 2)):
                sel = idx[start:start + size]
                prev = None
                for _ in range(30):
                    r, t = kabsch(model[sel], native[sel])
                    d = np.linalg.norm(model[idx] @ r + t - native[idx], axis=1)
                    within = idx[d < cut]
                    best = max(best, len(within))
                    if len(within) < 3 or (prev is not None and np.array_equal(within, prev)):
                        break
                    prev, sel = within, within
            size *= 2
        total += best / n
    return total / 4


def ca_array(st, n):
    a = np.full((n, 3), np.nan)
    for r in st[0][0]:
        ca = r.find_atom("CA", "*")
        if ca and 1 <= r.seqid.num <= n:
            a[r.seqid.num - 1] = ca.pos.tolist()
    return a


def bonds_off(st):
    """Main-chain bonds (N-CA, CA-C, C-O, CA-CB, and C-N between residues
    numbered one apart) more than BOND_TOL from their ideal length: the
    count and the largest deviation."""
    count, worst = 0, 0.0
    prev = None
    for r in st[0][0]:
        pos = {}
        for a in r:
            pos.setdefault(a.name, a.pos)
        found = []
        for (x, y), ideal in BOND_IDEAL.items():
            if x in pos and y in pos:
                found.append((pos[x].dist(pos[y]), BOND_RESIDUE.get((r.name, x, y), ideal)))
        if prev and prev[0] == r.seqid.num - 1 and "C" in prev[1] and "N" in pos:
            found.append((prev[1]["C"].dist(pos["N"]), PEPTIDE_PRO if r.name == "PRO" else PEPTIDE))
        for length, ideal in found:
            worst = max(worst, abs(length - ideal))
            count += abs(length - ideal) > BOND_TOL
        prev = (r.seqid.num, pos)
    return count, worst


def next_linked(res, num):
    """The residue after residue num when the two are joined by a peptide
    bond (C-N within LINKED: a template's chain breaks are left out)."""
    r, nxt = res[num], res.get(num + 1)
    c, n = r.find_atom("C", "*"), nxt.find_atom("N", "*") if nxt else None
    return nxt if c and n and c.pos.dist(n.pos) <= LINKED else None


def angle_outliers(st):
    """Main-chain angles (N-CA-C, CA-C-O of each residue; CA-C-N, O-C-N and
    C-N-CA across the peptide bond to the residue numbered next) more than
    ANGLE_TOL from their ideal value: the count and the largest deviation."""
    res = {r.seqid.num: r for r in st[0][0]}
    count, worst = 0, 0.0
    for num, r in res.items():
        nxt = next_linked(res, num)
        for names, ideal in ANGLE_IDEAL.items():
            atoms = []
            for name in names:
                owner = nxt if name.startswith("+") else r
                a = owner.find_atom(name.lstrip("+"), "*") if owner else None
                if a is None:
                    break
                atoms.append(a.pos)
            if len(atoms) < 3:
                continue
            key = (nxt.name if names == ("C", "+N", "+CA") else r.name,) + names
            dev = abs(math.degrees(gemmi.calculate_angle(*atoms)) - ANGLE_RESIDUE.get(key, ideal))
            worst = max(worst, dev)
            count += dev > ANGLE_TOL
    return count, worst


def cis_peptides(st):
    """Residue numbers i (in order) whose peptide bond to residue i + 1 is
    cis, residue i + 1 not a proline."""
    res = {r.seqid.num: r for r in st[0][0]}
    out = []
    for num, r in sorted(res.items()):
        nxt = next_linked(res, num)
        if nxt is None or nxt.name == "PRO":
            continue
        atoms = [r.find_atom("CA", "*"), r.find_atom("C", "*"), nxt.find_atom("N", "*"), nxt.find_atom("CA", "*")]
        if all(atoms) and abs(math.degrees(gemmi.calculate_dihedral(*[a.pos for a in atoms]))) < CIS:
            out.append(num)
    return out


def new_cis(st, template, trow, grow):
    """Cis peptides before a non-proline in the model st that the template
    does not have at the aligned residue pair (a pair whose template
    residues are not consecutive counts as new)."""
    tcis = set(cis_peptides(template))
    to_tpl = {i: r.seqid.num for i, r in side_chains.aligned_residues(trow, grow, template).items()}
    count = 0
    for num in cis_peptides(st):
        t1, t2 = to_tpl.get(num), to_tpl.get(num + 1)
        count += not (t1 is not None and t2 == t1 + 1 and t1 in tcis)
    return count


def clashes(st):
    """Heavy-atom pairs of different residues closer than CLASH, but
    covalent neighbours: the peptide bond C-N, the pairs one bond apart
    across it (O, CA of one residue with its next residue's N; C with its
    next residue's CA and, in proline, CD) and disulfide SG-SG."""
    st.remove_hydrogens()
    model = st[0]
    ns = gemmi.NeighborSearch(model, st.cell, 5).populate()
    peptide = {("C", "N"), ("O", "N"), ("CA", "N"), ("C", "CA"), ("C", "CD")}
    count = 0
    for ch in model:
        for r in ch:
            for a in r:
                for m in ns.find_atoms(a.pos, "\0", radius=CLASH):
                    cra = m.to_cra(model)
                    if cra.residue.seqid.num <= r.seqid.num or cra.chain.name != ch.name:
                        continue
                    if a.pos.dist(cra.atom.pos) >= CLASH:
                        continue
                    step = cra.residue.seqid.num - r.seqid.num
                    if step == 1 and (a.name, cra.atom.name) in peptide:
                        continue
                    if a.name == "SG" and cra.atom.name == "SG":
                        continue
                    count += 1
    return count


CA_BREAK = 4.0  # C-alpha to C-alpha (A) of residues numbered one apart beyond which the chain is broken


def ca_breaks(st):
    """Residues numbered one apart whose C-alpha atoms are more than
    CA_BREAK apart (a trans peptide holds them 3.80 A apart, a cis one
    2.9 A): the count and the longest such distance."""
    res = {r.seqid.num: r for r in st[0][0]}
    count, worst = 0, 0.0
    for num, r in res.items():
        nxt = res.get(num + 1)
        a, b = r.find_atom("CA", "*"), nxt.find_atom("CA", "*") if nxt else None
        if a and b:
            d = a.pos.dist(b.pos)
            worst = max(worst, d)
            count += d > CA_BREAK
    return count, worst


def nn_contacts(st):
    """Peptide nitrogens closer than CLASH to the next residue's nitrogen
    (a squeezed psi brings them to 2.1 A; clashes() counts them among the
    rest, this says how many of those they are)."""
    res = {r.seqid.num: r for r in st[0][0]}
    count = 0
    for num, r in res.items():
        nxt = res.get(num + 1)
        a, b = r.find_atom("N", "*"), nxt.find_atom("N", "*") if nxt else None
        count += bool(a and b and a.pos.dist(b.pos) < CLASH)
    return count


def uncovered_cis(st, trow, grow):
    """Cis peptides before a non-proline in st at which the target residue
    on either side of the peptide has no template residue."""
    covered = set()
    i = 0
    for a, b in zip(trow, grow):
        if b != "-":
            i += 1
            if a != "-":
                covered.add(i)
    return sum(1 for num in cis_peptides(st) if num not in covered or num + 1 not in covered)


def log_verdict(log_path):
    """The heavy violations that the job's last line on the model written
    gives ('model written (start N): H heavy violations ...'); None when
    the log has no such line."""
    if not os.path.exists(log_path):
        return None
    found = None
    for line in open(log_path, errors="replace"):
        m = re.search(r"model written \(start\s*\d+\):\s*(\d+)\s+heavy", line)
        if m:
            found = int(m.group(1))
    return found


# The Ramachandran reference (bench/ramachandran.py), counted once per
# run in the background while the first jobs run.
_RAMA = concurrent.futures.ThreadPoolExecutor(max_workers=1)
_RAMA_REF = None


def rama_reference():
    global _RAMA_REF
    if _RAMA_REF is None:
        _RAMA_REF = _RAMA.submit(ramachandran.reference)
    return _RAMA_REF.result()


def main_chain_checks(st, template=None):
    """The checks of a sound main chain beside score()'s: C-alpha breaks,
    N-N contacts of peptide neighbours, new cis peptides where the
    template does not cover the residues, Ramachandran outliers (None
    without the reference chains) and C-alpha atoms three residues apart
    pressed together."""
    breaks, worst_ca = ca_breaks(st)
    family = (ramachandran.sequence(template[0]),) if template else ()
    rama = ramachandran.outliers(st, rama_reference(), family + (ramachandran.sequence(st),))
    return {"ca": breaks, "worst_ca": worst_ca, "nn": nn_contacts(st),
            "cisu": uncovered_cis(st, template[1], template[2]) if template else 0,
            "rama": None if rama is None else len(rama), "ca3": len(ramachandran.pressed_turns(st))}


HEAVY_ANGLE_BAND = (7.7, 22.0)  # degrees: 4.5 deviations of the job's angle restraints (1.7-4.9 deg)


def verdict_agrees(t, said):
    """Whether the log's verdict (heavy violations and chain faults said of
    the model written) agrees with the independent checks of the file.  0
    said must mean no main-chain bond off, no contact under CLASH
    (clashes(), peptide N-N included), no C-alpha break, no cis peptide
    the template does not have (the job counts one wherever no template
    restraint holds it, with or without template) and no main-chain or
    side-chain angle more than ANGLE_TOL off (the job counts those among its
    chain faults); more than 0 must mean one of those faults or an angle
    beyond the narrowest heavy-violation cut of the job's angles
    (HEAVY_ANGLE_BAND[0]: the job judges each angle by its own deviation,
    4.5 of them, 1.7-4.9 degrees)."""
    if said is None:
        return False
    faults = t["bonds"] > 0 or t["clash"] > 0 or t["ca"] > 0 or t["cisu"] > 0 or t["cis"] > 0
    side = t.get("side", {}).get("sc_angle_worst", 0.0)
    worst = max(t["worst_angle"], side)
    if said == 0:
        return not faults and worst <= ANGLE_TOL
    return faults or worst > HEAVY_ANGLE_BAND[0]


def lddt(model, native):
    if not (shutil.which("lddt") and os.path.exists(CHEMLIB)):
        return float("nan")
    out = subprocess.run(["lddt", "-l", CHEMLIB, model, native], capture_output=True, text=True).stdout
    m = re.search(r"Global LDDT score:\s*([0-9.]+)", out)
    return float(m.group(1)) if m else float("nan")


def measure(cmd, cwd, env, core):
    """Exit status, processor seconds and peak resident kilobytes of one
    whole process."""
    tfile = os.path.join(cwd, "time.out")
    p = subprocess.run(["/usr/bin/time", "-o", tfile, "-f", "%U %S %M", "taskset", "-c", str(core)] + cmd,
                       cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    u, s, kb = open(tfile).read().split()[-3:]
    return p.returncode, float(u) + float(s), int(kb), p.stderr


def protocol_paths():
    """The one- and the two-template job: PROTOCOL (examples/model_cytc.top
    by default) and PROTOCOL_2TPL (model_cytc_2tpl.top beside the first by
    default)."""
    one = os.environ.get("PROTOCOL") or os.path.join(SRC, "examples", "model_cytc.top")
    two = os.environ.get("PROTOCOL_2TPL") or os.path.join(os.path.dirname(os.path.abspath(one)),
                                                          "model_cytc_2tpl.top")
    return one, two


def job_script(path, templates):
    """The job at path with the names it sets (alignment file, codes,
    model name) given for one pair: pair.ali, the templates' codes and
    'target', model.*."""
    text = open(path).read()
    subs = [(r"ALIGNMENT_FILE = '[^']*'", "ALIGNMENT_FILE = 'pair.ali'"),
            (r"TEMPLATE_CODES = (?:'[^']*' *)+", "TEMPLATE_CODES = %s " % " ".join("'%s'" % t for t in templates)),
            (r"TARGET_CODE = '[^']*'", "TARGET_CODE = 'target'"),
            (r"MODEL_NAME = '[^']*'", "MODEL_NAME = 'model'")]
    for old, new in subs:
        text, count = re.subn(old, new, text)
        if not count:
            sys.exit("%s no longer holds %s" % (path, old))
    # RAND_SEED=n (negative: the generator restarts from it) runs every job
    # from another seed of the random numbers (the molecular dynamics of
    # the repair), to tell a protocol's effect from the chaos of single
    # models
    seed = os.environ.get("RAND_SEED")
    if seed:
        text = "SET RAND_SEED = %d\n" % int(seed) + text
    return text


def write_job(d, names, rows, top):
    """The alignment file (PIR and FASTA) and the job of templates names
    (rows: their alignment rows, then the target's) in d."""
    with open(os.path.join(d, "pair.ali"), "w") as f:
        for name, row in zip(names, rows):
            f.write(">P1;%s\nstructureX:%s:FIRST:@:END:@::::\n%s*\n" % (name, name, row))
        f.write(">P1;target\nsequence:target:::::::0.00: 0.00\n%s*\n" % rows[-1])
    with open(os.path.join(d, "aln.fasta"), "w") as f:
        f.write(">target\n%s\n" % rows[-1])
        for name, row in zip(names, rows):
            f.write(">%s\n%s\n" % (name, row))
    with open(os.path.join(d, "job.top"), "w") as f:
        f.write(top)


class Runner:
    """Runs our job and promod3's in a pair's directory, pinned to one core."""

    def __init__(self, build, core):
        self.velk = os.path.join(build, "velk7v7")
        self.core = core
        self.promod = None if os.environ.get("NO_PEER") else shutil.which("promod", path="/usr/bin")
        self.env = dict(os.environ, LIBS_LIB7v7=os.path.join(build, "velk7v7.libs"))
        self.penv = dict(os.environ, PATH="/usr/bin:" + os.environ.get("PATH", ""))

    def ours(self, d, job="job.top"):
        rc, cpu, kb, _ = measure([self.velk, job], d, self.env, self.core)
        return rc, cpu, kb

    def peer(self, d, out, termini=True):
        """promod3's build-model; termini: with -t (the ends the template
        does not cover modelled too)."""
        tpls = [a for a in ("tpl.pdb", "tpl2.pdb") if os.path.exists(os.path.join(d, a))]
        cmd = [self.promod, "build-model", "-f", "aln.fasta"] + (["-t"] if termini else []) + ["-o", out]
        for t in tpls:
            cmd += ["-p", t]
        rc, cpu, kb, err = measure(cmd, d, self.penv, self.core)
        if rc != 0:
            print("%s: promod3 ended with status %d: %s" % (os.path.basename(d), rc, err[-500:]))
        return rc, cpu, kb


def overlap_rate(st, n):
    """Steric overlaps per 100 residues of a structure of n residues."""
    return 100.0 * len(overlaps(st)) / n


def score(path, n, native_pdb, native_ca, tmalign, template=None):
    """Scores and geometry of the model at path; template: (structure,
    template row, target row) of its alignment, for the new cis peptides."""
    st = gemmi.read_structure(path)
    st.remove_hydrogens()
    bonds, worst = bonds_off(st)
    angles, worst_angle = angle_outliers(st)
    return {"tm": tm_score(tmalign, path, native_pdb), "gdt": gdt_ha(ca_array(st, n), native_ca),
            "lddt": lddt(path, native_pdb), "bonds": bonds, "worst": worst, "angles": angles,
            "worst_angle": worst_angle, "cis": new_cis(st, *template) if template else 0,
            "d": len(inverted_residues(path)), "clash": clashes(st), "ov": overlap_rate(st, n),
            **main_chain_checks(st, template)}


def systematic_cuts():
    """The pairs of CUT_CHAINS, each with one run of CUT_LENGTH template
    residues cut out, centred at k/(CUT_PLACES + 1) of the template's
    length for k = 1..CUT_PLACES (template residues numbered 1..n as
    read): name_cutK, in the layout of LONG."""
    out = []
    for name, tfile, tch, pfile, pch, *target_cut in CUT_CHAINS:
        if not (os.path.exists(tfile) and os.path.exists(pfile)):
            continue
        n = len(read_chain(pfile, pch)[0][0])
        for k in range(1, CUT_PLACES + 1):
            first = round(k * n / (CUT_PLACES + 1)) - CUT_LENGTH // 2 + 1
            out.append(("%s_cut%d" % (name, k), tfile, tch, pfile, pch, (first, first + CUT_LENGTH - 1),
                        target_cut[0] if target_cut else None))
    return out


def run_pair(entry, group, work, runner, tmalign, repeats, aligner=None):
    """One pair: our job and promod3's on the structure alignment of
    template and true target, or (aligner) on the sequence aligner's
    alignment of their sequences."""
    name, tfile, tch, pfile, pch = entry[:5]
    if aligner:
        name = "%s~%s" % (name, aligner)
    cut = entry[5] if len(entry) > 5 else None
    target_cut = entry[6] if len(entry) > 6 else None
    if not (os.path.exists(tfile) and os.path.exists(pfile)):
        print("%s: structure files not installed, left out" % name)
        return None
    d = os.path.join(work, name)
    os.makedirs(d)
    nat, tpl = read_chain(tfile, tch), read_chain(pfile, pch)
    if cut:
        cut_residues(tpl, *cut)
    if target_cut:
        renumber(cut_residues(nat, *target_cut))
    native_pdb = os.path.join(d, "native.pdb")
    nat.write_pdb(native_pdb)
    tpl.write_pdb(os.path.join(d, "tpl.pdb"))
    trow_t, trow_g = tm_alignment(tmalign, os.path.join(d, "tpl.pdb"), native_pdb)
    if aligner:
        trow_t, trow_g = aligner_rows(aligner, d, trow_t.replace("-", ""), trow_g.replace("-", ""))
    pairs = [(a, b) for a, b in zip(trow_t, trow_g) if a != "-" and b != "-"]
    n = len(trow_g.replace("-", ""))
    write_job(d, ["tpl"], [trow_t, trow_g], job_script(protocol_paths()[0], ["tpl"]))
    runs = {tool: [] for tool in TOOLS}
    status = {}
    for k in range(repeats):
        rc, cpu, kb = runner.ours(d)
        runs["ours"].append((cpu, kb))
        if k == 0:
            status["ours"] = rc
            if rc != 0:
                print("%s: velk7v7 ended with status %d" % (name, rc))
            if os.path.exists(os.path.join(d, "model.pdb")):
                shutil.copy(os.path.join(d, "model.pdb"), os.path.join(d, "ours.pdb"))
        if runner.promod:
            for tool, termini in (("promod3", True), ("promod3_nt", False)):
                rc, cpu, kb = runner.peer(d, "%s_%d.pdb" % (tool, k), termini)
                runs[tool].append((cpu, kb))
                if k == 0:
                    status[tool] = rc
    row = {"name": name, "group": group, "n": n, "id": sum(a == b for a, b in pairs) / len(pairs),
           "gap": longest_uncovered(trow_t, trow_g), "ov": overlap_rate(nat, n), "tools": {}}
    tpl_types = side_chains.aligned_types(trow_t, trow_g, tpl)
    row["side"] = side_chain_native(nat, tpl_types)
    row["native_mc"] = main_chain_checks(nat, (tpl, trow_t, trow_g))
    native_ca = ca_array(nat, n)
    for tool, path in (("ours", "ours.pdb"), ("promod3", "promod3_0.pdb"), ("promod3_nt", "promod3_nt_0.pdb")):
        if not runs[tool]:
            continue
        path = os.path.join(d, path)
        if not os.path.exists(path):
            row["tools"][tool] = None
            continue
        times = sorted(c for c, _ in runs[tool])
        t = score(path, n, native_pdb, native_ca, tmalign, (tpl, trow_t, trow_g))
        t.update(status=status[tool], tmin=times[0], tmed=statistics.median(times),
                 mem=max(m for _, m in runs[tool]) / 1024.0)
        t["side"] = side_chain_model(path, nat, tpl_types)
        if tool == "ours":
            t["said"] = log_verdict(os.path.join(d, "job.log"))
        row["tools"][tool] = t
    return row


def run_two_templates(entry, work, runner, tmalign, repeats):
    """Our one- and two-template jobs on one target, interleaved: processor
    times and the scores of both models."""
    name, tfile, tch, tpls = entry
    if not all(os.path.exists(p) for p in [tfile] + [p for p, _ in tpls]):
        print("%s: structure files not installed, left out" % name)
        return None
    d = os.path.join(work, name)
    os.makedirs(d)
    nat = read_chain(tfile, tch)
    native_pdb = os.path.join(d, "native.pdb")
    nat.write_pdb(native_pdb)
    names = ["tpl", "tpl2"][:len(tpls)]
    rows = []
    for code, (p, ch) in zip(names, tpls):
        read_chain(p, ch).write_pdb(os.path.join(d, code + ".pdb"))
        rows.append(tm_alignment(tmalign, os.path.join(d, code + ".pdb"), native_pdb))
    n = len(rows[0][1].replace("-", ""))
    # one: the first template alone (the job the time is set against);
    # one2: the second alone, so that the better of the two is known
    subs = {"one": os.path.join(d, "one"), "one2": os.path.join(d, "one2"), "two": os.path.join(d, "two")}
    for sub in subs.values():
        os.makedirs(sub)
        for code in names:
            shutil.copy(os.path.join(d, code + ".pdb"), sub)
    write_job(subs["one"], names[:1], list(rows[0]), job_script(protocol_paths()[0], names[:1]))
    write_job(subs["one2"], names[1:2], list(rows[1]), job_script(protocol_paths()[0], names[1:2]))
    write_job(subs["two"], names, merge_alignments(rows), job_script(protocol_paths()[1], names))
    times = {key: [] for key in subs}
    status = {}
    for k in range(repeats):
        for key, sub in subs.items():
            rc, cpu, _ = runner.ours(sub)
            times[key].append(cpu)
            if k == 0:
                # every job is scored by the model of its first run, as the
                # one-template pairs are, so that all three come from the
                # same repeat whatever a later run writes
                status[key] = rc
                if os.path.exists(os.path.join(sub, "model.pdb")):
                    shutil.copy(os.path.join(sub, "model.pdb"), os.path.join(sub, "first.pdb"))
    out = {"name": name, "n": n}
    native_ca = ca_array(nat, n)
    for key, sub in subs.items():
        path = os.path.join(sub, "first.pdb")
        out[key] = score(path, n, native_pdb, native_ca, tmalign) if os.path.exists(path) else None
        out[key + "_status"] = status[key]
        out[key + "_time"] = statistics.median(times[key])
    return out


def main():
    build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(SRC, "build")
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cores = [int(c) for c in (sys.argv[3] if len(sys.argv) > 3 else "1").split(",")]
    tmalign = shutil.which("TMalign")
    if tmalign is None:
        print("TM-align is not installed: skipped")
        return 77
    # one runner per core; a pair takes a free one and runs wholly on it
    free = queue.Queue()
    for core in cores:
        free.put(Runner(build, core))
    print("protocols: %s, %s" % protocol_paths(), flush=True)
    work = tempfile.mkdtemp(prefix="velk_promod3_bench_")
    only = os.environ.get("PAIRS", "").split(",") if os.environ.get("PAIRS") else None
    tasks = [(run_two_templates, e, None) for e in TWO_TEMPLATES]
    tasks += [(run_pair, e, group) for group, table in (("base", PAIRS), ("hard", HARD), ("long", LONG)) for e in table]
    tasks += [(run_pair, e, "cuts") for e in (systematic_cuts() if not only or any("_cut" in o for o in only) else [])]
    tasks = [t for t in tasks if not only or t[1][0] in only]
    aligners = [a for a in os.environ.get("ALIGNERS", "").split(",") if a]
    for a in aligners:
        if a not in ALIGNER_CMD or shutil.which(ALIGNER_CMD[a][0]) is None:
            print("ALIGNERS: %s is not one of %s installed here" % (a, ", ".join(ALIGNER_CMD)))
            return 2
    # the aligners' jobs: every one-template pair again per aligner, in the
    # aligner's group ("aligned" tasks carry their aligner)
    aligned = [(run_pair, t[1], a, a) for a in aligners for t in tasks if t[0] is run_pair]
    tasks = ([] if os.environ.get("ALIGNED_ONLY") else [t + (None,) for t in tasks]) + aligned
    lock = threading.Lock()

    def run(task):
        fn, entry, group, aligner = task
        runner = free.get()
        try:
            args = (entry, group) if group else (entry,)
            res = fn(*args, work, runner, tmalign, repeats, *([aligner] if aligner else []))
        finally:
            free.put(runner)
        if res and group:
            with lock:
                report_row(res)
        return res

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(cores)) as pool:
            results = list(pool.map(run, tasks))
        rows = [r for (_, _, g, _), r in zip(tasks, results) if g and r]
        two = [r for (_, _, g, _), r in zip(tasks, results) if not g and r]
        order = [t[1][0] + ("~" + t[3] if t[3] else "") for t in tasks]
        if len(cores) > 1:
            print("\nin table order:")
            report_row.said = False
            for row in sorted(rows, key=lambda r: order.index(r["name"])):
                report_row(row)
        summary(rows, repeats)
        report_side_chains(sorted(rows, key=lambda r: order.index(r["name"])))
        summary_main_chain(rows)
        report_two(two, repeats)
    finally:
        if os.environ.get("KEEP_WORK"):
            print("work directory kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    return 0


TOOLS = ("ours", "promod3", "promod3_nt")
LABEL = {"ours": "ours", "promod3": "promod3 -t", "promod3_nt": "promod3"}
TOOL_HEAD = "st TM    GDT-HA lDDT  bnd ang cis D cl   ov s(min/med)    MB"
WIDTH = len(TOOL_HEAD) + 12
HEAD = "%-21s %4s %3s %4s %4s | %s | %s" % ("pair", "n", "id%", "gap", "ov", " | ".join(
    "%-*s" % (WIDTH, LABEL[tool] + ": " + TOOL_HEAD) for tool in TOOLS), "time ours/promod3 -t, /promod3; mem")


def cells(t):
    if t == "absent":
        return "%-*s" % (WIDTH, "not run")
    if t is None:
        return "%-*s" % (WIDTH, "no model")
    return "%-*s" % (WIDTH, "%2d %.3f %.3f  %.3f %3d %3d %3d %d %2d %4.1f %6.2f/%6.2f %4.0f" % (
        t["status"], t["tm"], t["gdt"], t["lddt"], t["bonds"], t["angles"], t["cis"], t["d"], t["clash"], t["ov"],
        t["tmin"], t["tmed"], t["mem"]))


def report_row(row):
    if not getattr(report_row, "said", False):
        print(HEAD)
        report_row.said = True
    got = [row["tools"].get(tool, "absent") for tool in TOOLS]
    o = got[0]
    ratio = ""
    if o and all(p and p != "absent" for p in got[1:]):
        ratio = "%.3f %.3f %.3f" % (o["tmed"] / got[1]["tmed"], o["tmed"] / got[2]["tmed"], o["mem"] / got[1]["mem"])
    print("%-21s %4d %3.0f %4d %4.1f | %s | %s" % (row["name"], row["n"], 100 * row["id"], row["gap"], row["ov"],
                                                  " | ".join(cells(t) for t in got), ratio), flush=True)
    report_main_chain(row)


def summary(rows, repeats):
    print()
    groups = [("all", rows), ("first 13", [r for r in rows if r["group"] == "base"]),
              ("hard", [r for r in rows if r["group"] == "hard"]),
              ("long", [r for r in rows if r["group"] == "long"]),
              ("systematic cut", [r for r in rows if r["group"] == "cuts"])]
    groups += [("%s-aligned" % a, [r for r in rows if r["group"] == a]) for a in ALIGNER_CMD]
    for label, sel in groups:
        if not sel or (label == "all" and len(sel) in [len(g[1]) for g in groups[1:]]):
            continue
        print("%s pairs (%d):" % (label, len(sel)))
        print("  true structures: overlaps per 100 residues %.1f-%.1f (mean %.1f)" % (
            min(r["ov"] for r in sel), max(r["ov"] for r in sel), sum(r["ov"] for r in sel) / len(sel)))
        for tool in TOOLS:
            got = [r["tools"][tool] for r in sel if tool in r["tools"]]
            if not got:
                continue
            done = [t for t in got if t is not None]
            print("  %-10s %d of %d modelled, %d with status 0; mean TM-score %.3f, GDT-HA %.3f, lDDT %.3f; "
                  "bonds off %d (worst %.2f A), angles off %d (worst %.1f deg), new cis peptides %d, D residues %d, "
                  "clashes %d, overlaps per 100 residues %.1f-%.1f (mean %.1f); processor time %.1f s (min) %.1f s (median), mean peak memory %.0f MB" % (
                      LABEL[tool], len(done), len(sel), sum(t["status"] == 0 for t in done), mean(done, "tm"),
                      mean(done, "gdt"), mean(done, "lddt"), sum(t["bonds"] for t in done),
                      max([t["worst"] for t in done] or [0.0]), sum(t["angles"] for t in done),
                      max([t["worst_angle"] for t in done] or [0.0]), sum(t["cis"] for t in done),
                      sum(t["d"] for t in done), sum(t["clash"] for t in done), min([t["ov"] for t in done] or [0.0]),
                      max([t["ov"] for t in done] or [0.0]), mean(done, "ov"), sum(t["tmin"] for t in done),
                      sum(t["tmed"] for t in done), mean(done, "mem")))
    for peer in TOOLS[1:]:
        both = [r for r in rows if r["tools"].get("ours") and r["tools"].get(peer)]
        structural = [r for r in both if r["group"] not in ALIGNER_CMD]
        sets = [("all pairs", structural), ("targets of %d-%d residues" % SIZE_RANGE,
                                            [r for r in structural if SIZE_RANGE[0] <= r["n"] <= SIZE_RANGE[1]])]
        for a in ALIGNER_CMD:
            sel = [r for r in both if r["group"] == a]
            sets += [("%s alignments" % a, sel), ("%s alignments, targets of %d-%d residues" % ((a,) + SIZE_RANGE),
                                                  [r for r in sel if SIZE_RANGE[0] <= r["n"] <= SIZE_RANGE[1]])]
        for label, sel in sets:
            if not sel:
                continue
            if sel[0]["group"] in ALIGNER_CMD:
                # each aligner's job must stand on its own: its highest ratio
                worst = max(sel, key=lambda r: r["tools"]["ours"]["tmed"] / r["tools"][peer]["tmed"])
                print("highest ratio ours/%s of one job, %s: %.3f (%s)" % (
                    LABEL[peer], label, worst["tools"]["ours"]["tmed"] / worst["tools"][peer]["tmed"],
                    worst["name"]))
            o = [r["tools"]["ours"] for r in sel]
            p = [r["tools"][peer] for r in sel]
            print("ratio ours/%s, %s (%d, %d runs each): time %.3f (min) %.3f (median), peak memory %.3f; "
                  "mean TM-score %+.3f, GDT-HA %+.3f, lDDT %+.3f (differences)" % (
                      LABEL[peer], label, len(sel), repeats, sum(t["tmin"] for t in o) / sum(t["tmin"] for t in p),
                      sum(t["tmed"] for t in o) / sum(t["tmed"] for t in p), mean(o, "mem") / mean(p, "mem"),
                      mean(o, "tm") - mean(p, "tm"), mean(o, "gdt") - mean(p, "gdt"),
                      mean(o, "lddt") - mean(p, "lddt")))


def main_chain_cells(t):
    return "%2d %4.2f %2d %2d %3s %2d" % (t["ca"], t["worst_ca"], t["nn"], t["cisu"],
                                         "-" if t["rama"] is None else t["rama"], t["ca3"])


def report_main_chain(row):
    """A second line per pair: C-alpha breaks (count, longest C-alpha
    distance), N-N contacts, new cis peptides without template,
    Ramachandran outliers and C-alpha atoms three apart under 4.5 A, for
    each tool and the true structure; then what our log's last line said
    (heavy violations) and whether that agrees with the checks of the
    file."""
    parts = []
    for tool in TOOLS:
        t = row["tools"].get(tool)
        if t and t != "absent":
            parts.append("%s %s" % (LABEL[tool], main_chain_cells(t)))
    n = row["native_mc"]
    parts.append("true %s %2d" % ("-" if n["rama"] is None else n["rama"], n["ca3"]))
    o = row["tools"].get("ours")
    if o:
        said = o.get("said")
        parts.append("log %s %s" % ("-" if said is None else said, "agrees" if verdict_agrees(o, said) else "DIFFERS"))
    print("  %-19s ca,longest,nn,cis-u,rama,ca3: %s" % ("", " | ".join(parts)), flush=True)


def summary_main_chain(rows):
    """Per group, the done criteria of a sound main chain: models with a
    bond off, a contact under CLASH, more main-chain angles off or C-alpha
    breaks than promod3 -t's model, a new cis peptide without template,
    over 5 overlaps per 100 residues, and logs whose verdict differs from
    the file."""
    for group in ("base", "hard", "long", "cuts") + tuple(ALIGNER_CMD):
        sel = [r for r in rows if r["group"] == group and r["tools"].get("ours")]
        if not sel:
            continue
        o = [r["tools"]["ours"] for r in sel]
        peer = [r["tools"].get("promod3") for r in sel]
        compared = [(r, t, p) for r, t, p in zip(sel, o, peer) if p and p != "absent"]
        worse = [r["name"] for r, t, p in compared if t["angles"] > p["angles"] or t["ca"] > p["ca"]]
        # Without promod3's models (NO_PEER, or its runs failed) there is
        # nothing to compare with: say so rather than print a count of 0.
        above = ("in %d of %d compared%s" % (len(worse), len(compared), " (%s)" % ", ".join(worse) if worse else "")
                 if compared else "not compared (no promod3 -t models)")
        print("main chain, %s (%d): bonds off in %d, contacts under %.1f A in %d (N-N %d), angles off or C-alpha "
              "breaks above promod3 -t %s, C-alpha breaks %d, cis without template %d, over 5 overlaps per "
              "100 residues in %d; log verdict differs from the file in %d%s" % (
                  group, len(sel), sum(t["bonds"] > 0 for t in o), CLASH, sum(t["clash"] > 0 for t in o),
                  sum(t["nn"] for t in o), above,
                  sum(t["ca"] for t in o), sum(t["cisu"] for t in o), sum(t["ov"] > 5 for t in o),
                  sum(not verdict_agrees(t, t.get("said")) for t in o),
                  " (%s)" % ", ".join(r["name"] for r, t in zip(sel, o) if not verdict_agrees(t, t.get("said")))
                  if any(not verdict_agrees(t, t.get("said")) for t in o) else ""))
        # Ramachandran outliers and pressed turns, ours beside promod3 -t's
        # models and the true structures of the same pairs.
        counts = []
        for label, got in (("ours", o), ("promod3 -t", [p for p in peer if p and p != "absent"]),
                           ("true", [r["native_mc"] for r in sel])):
            if not got:
                continue
            rama = [t["rama"] for t in got]
            counts.append("%s %s and %d in %d models" % (
                label, "-" if None in rama else sum(rama), sum(t["ca3"] for t in got), len(got)))
        print("  Ramachandran outliers and C-alpha atoms three apart under %.1f A: %s" % (
            ramachandran.CA3, "; ".join(counts)))


def report_two(results, repeats):
    for r in results:
        # the time ratio against the better one-template job (the higher
        # TM-score), which is what two templates must beat
        pick = "one2" if r["one"] is not None and r["one2"] is not None and r["one2"]["tm"] > r["one"]["tm"] else "one"
        print("%s (%d residues, %d runs each): one template %.2f s (the second alone %.2f s), two templates %.2f s "
              "(median), ratio %.2f to the first, %.2f to the better one" % (
                  r["name"], r["n"], repeats, r["one_time"], r["one2_time"], r["two_time"],
                  r["two_time"] / r["one_time"], r["two_time"] / r[pick + "_time"]))
        for key in ("one", "one2", "two"):
            t = r[key]
            if t is None:
                print("  %s: no model (status %d)" % (key, r[key + "_status"]))
            else:
                print("  %s: status %d, TM-score %.3f, GDT-HA %.3f, lDDT %.3f, bonds off %d, angles off %d, D %d, "
                      "clashes %d, overlaps per 100 residues %.1f" % (
                          key, r[key + "_status"], t["tm"], t["gdt"], t["lddt"], t["bonds"], t["angles"], t["d"],
                          t["clash"], t["ov"]))
    done = [r for r in results if all(r[k] is not None for k in ("one", "one2", "two"))]
    if done:
        # the better one-template job of each target: the higher TM-score
        better = [max((r["one"], r["one2"]), key=lambda t: t["tm"]) for r in done]
        cols = lambda ts: " / ".join("%.3f" % statistics.mean(t[c] for t in ts) for c in ("tm", "gdt", "lddt"))
        print("means over %d targets, TM-score / GDT-HA / lDDT: one template %s, the second alone %s, the better "
              "one %s, two templates %s" % (len(done), cols([r["one"] for r in done]),
                                            cols([r["one2"] for r in done]), cols(better),
                                            cols([r["two"] for r in done])))


def side_chain_native(nat, tpl_types):
    """The true structure's side-chain geometry and its true chi1 of the
    substituted residues (for the best constant guess)."""
    out = side_chains.geometry(nat)
    out["chi1_sub"] = side_chains.true_chi1(nat, tpl_types, "sub")
    return out


def side_chain_model(path, nat, tpl_types):
    st = gemmi.read_structure(path)
    st.remove_hydrogens()
    out = side_chains.geometry(st)
    out["chi"] = side_chains.chi_agreement(st, nat, tpl_types)
    return out


def _fraction(k, n):
    return k / n if n else float("nan")


def side_cells(t):
    if not t or t == "absent":
        return "%-43s" % ("not run" if t == "absent" else "no model")
    s, c = t["side"], t["side"]["chi"]
    return "%.3f %.3f %.3f %.3f %3d %3d %2d" % (
        _fraction(c["id"][0], c["id"][1]), _fraction(c["sub"][0], c["sub"][1]), _fraction(c["id"][2], c["id"][3]),
        _fraction(c["sub"][2], c["sub"][3]), s["sc_angles"], s["planes"], s["folds"])


def report_side_chains(rows):
    """Side chains per pair and pooled: chi1 and chi1+2 within 40 degrees of
    the true structure over identical and substituted residues (fractions),
    side-chain angles more than 10 degrees off, planar groups more than
    0.10 A off, folded amides and carboxylates; for the true structure its
    own three counts and the best constant chi1 of its substituted
    residues."""
    if not rows:
        return
    head = "chi1id chi1sb c12id c12sb sca  pl fo"
    print("\nside chains (chi within %.0f deg of the true structure, identical / substituted residues; "
          "sca: side-chain angles > %.0f deg off; pl: planar groups > %.2f A off; fo: folded amides and "
          "carboxylates)" % (side_chains.CHI_TOL, side_chains.ANGLE_TOL, side_chains.PLANE_TOL))
    print("%-21s %4s %4s | %-19s | %s" % ("pair", "nid", "nsub", "true: sca pl fo const", " | ".join(
        "%-43s" % (LABEL[tool] + ": " + head) for tool in TOOLS)))
    for r in rows:
        nat = r["side"]
        k, n, g = side_chains.best_constant(nat["chi1_sub"])
        o = r["tools"].get("ours")
        counts = o["side"]["chi"] if o else {"id": [0, 0], "sub": [0, 0]}
        print("%-21s %4d %4d | %3d %3d %2d %.3f@%4.0f | %s" % (
            r["name"], counts["id"][1], counts["sub"][1], nat["sc_angles"], nat["planes"], nat["folds"],
            _fraction(k, n), g, " | ".join("%-43s" % side_cells(r["tools"].get(tool, "absent")) for tool in TOOLS)))
    groups = [("first 13", [r for r in rows if r["group"] == "base"]),
              ("hard", [r for r in rows if r["group"] == "hard"]),
              ("long", [r for r in rows if r["group"] == "long"]),
              ("systematic cuts", [r for r in rows if r["group"] == "cuts"])]
    groups += [("%s-aligned" % a, [r for r in rows if r["group"] == a]) for a in ALIGNER_CMD]
    groups += [("all", rows)]
    for label, sel in groups:
        if not sel:
            continue
        true = [c for r in sel for c in r["side"]["chi1_sub"]]
        k, n, g = side_chains.best_constant(true)
        print("%s pairs (%d): true structures: side-chain angles off %d (worst %.1f deg), planar groups off %d "
              "(worst %.3f A), folded %d; best constant chi1 of the substituted residues %.0f deg: %.3f" % (
                  label, len(sel), sum(r["side"]["sc_angles"] for r in sel),
                  max(r["side"]["sc_angle_worst"] for r in sel), sum(r["side"]["planes"] for r in sel),
                  max(r["side"]["plane_worst"] for r in sel), sum(r["side"]["folds"] for r in sel), g,
                  _fraction(k, n)))
        for tool in TOOLS:
            done = [r["tools"][tool] for r in sel if r["tools"].get(tool)]
            if not done:
                continue
            tot = {g: [sum(t["side"]["chi"][g][i] for t in done) for i in range(4)] for g in ("id", "sub")}
            print("  %-10s chi1 identical %.3f (%d), substituted %.3f (%d); chi1+2 identical %.3f (%d), "
                  "substituted %.3f (%d); side-chain angles off %d (worst %.1f deg, most in a model %d), "
                  "planar groups off %d (worst %.3f A, most in a model %d), folded %d" % (
                      LABEL[tool], _fraction(*tot["id"][:2]), tot["id"][1], _fraction(*tot["sub"][:2]),
                      tot["sub"][1], _fraction(*tot["id"][2:]), tot["id"][3], _fraction(*tot["sub"][2:]),
                      tot["sub"][3], sum(t["side"]["sc_angles"] for t in done),
                      max(t["side"]["sc_angle_worst"] for t in done), max(t["side"]["sc_angles"] for t in done),
                      sum(t["side"]["planes"] for t in done), max(t["side"]["plane_worst"] for t in done),
                      max(t["side"]["planes"] for t in done), sum(t["side"]["folds"] for t in done)))


def mean(ts, key):
    v = [t[key] for t in ts if not math.isnan(t[key])]
    return sum(v) / len(v) if v else float("nan")


if __name__ == "__main__":
    sys.exit(main())
