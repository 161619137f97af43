#!/usr/bin/python3
"""Models made by velk7v7 from real structures, checked on their files.

Runs three jobs in a work directory and checks what they write:
  roundtrip  read_model then write_model of two real chains (one without a
             chain identifier, one with): every atom keeps its name,
             residue name, residue number, chain and coordinates;
  self       a chain transferred from its own structure and built: the
             atoms copied from the template lie within 0.01 A RMS of it and
             no atom is left at -999;
  family     a cytochrome c built on a template of another species (one
             template): every atom of the model has coordinates, and every
             bond of the topology that involves an atom built from internal
             coordinates (temperature factor 0) is within 0.05 A of the
             parameter library's length; left out are the end residues,
             whose patches change atom types, and bonds to a side-chain atom
             that the transfer took by its name from a template residue of
             another type.
  chirality  the same chain from a template whose every fourth side chain
             is mirrored through its residue's N-CA-C plane (D residues; Ile
             and Thr also with an inverted CB), restrained by the
             stereochemistry alone and minimised: the start has the mirrored
             residues, the model none (sign of the improper dihedrals
             CA-N-C-CB and, for Ile and Thr, CB-CA-CG1/OG1-CG2, positive in
             L residues).

usage: check_models.py <velk7v7> <libs.lib> <scripts dir> <structures dir> <work dir>
"""
import math
import os
import shutil
import subprocess
import sys

THREE_TO_TOP = {'HIS': 'HSD'}


def run(prog, libs, script_dir, work, name, data):
    os.makedirs(work, exist_ok=True)
    for f in os.listdir(script_dir):
        if f.startswith(name) or f.endswith('.ali'):
            shutil.copy(os.path.join(script_dir, f), work)
    env = dict(os.environ, LIBS_LIB7v7=libs, VELK_LIB=os.path.dirname(libs), VELK_DATA=data)
    r = subprocess.run([prog, name + '.top'], cwd=work, env=env, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit('FAIL: %s.top ended with status %d; log tail:\n%s' % (
            name, r.returncode, open(os.path.join(work, name + '.log')).read()[-2000:]))


def atoms(path):
    """ATOM records of the first model: list of dicts."""
    out = []
    for line in open(path):
        if line.startswith('ENDMDL'):
            break
        if not line.startswith('ATOM  '):
            continue
        out.append({'name': line[12:16].strip(), 'res': line[17:20].strip(), 'num': line[22:27].strip(),
                    'chain': line[21], 'xyz': tuple(float(line[c:c + 8]) for c in (30, 38, 46)),
                    'b': float(line[60:66] or 0)})
    return out


def check_roundtrip(before, after):
    keys = ('name', 'res', 'num', 'chain', 'xyz')
    a = [{k: r[k] for k in keys} for r in atoms(before)]
    b = [{k: r[k] for k in keys} for r in atoms(after)]
    if len(a) != len(b) or not a:
        return 'roundtrip: %d atoms read, %d written' % (len(a), len(b))
    for p, q in zip(a, b):
        if p != q:
            return 'roundtrip: %s written as %s' % (p, q)
    print('roundtrip: %d atoms kept' % len(a))
    return None


def by_residue_order(records):
    """(residue ordinal, atom name) -> coordinates."""
    out, k, prev = {}, 0, None
    for r in records:
        if r['num'] != prev:
            k, prev = k + 1, r['num']
        out[(k, r['name'])] = r['xyz']
    return out


def check_self(template, model):
    # The model numbers its residues from 1; the template has its own numbers.
    t = by_residue_order(atoms(template))
    m = [{'key': k, 'xyz': v} for k, v in by_residue_order(atoms(model)).items()]
    undefined = [r for r in m if -999.0 in r['xyz']]
    if undefined:
        return 'self: %d atoms at -999' % len(undefined)
    copied = [(r['xyz'], t[r['key']]) for r in m if r['key'] in t]
    rms = math.sqrt(sum(sum((a - b) ** 2 for a, b in zip(p, q)) for p, q in copied) / len(copied))
    print('self: %d atoms, %d copied, RMS %.4f A' % (len(m), len(copied), rms))
    if len(copied) < len(t) or rms >= 0.01:
        return 'self: %d of %d template atoms copied, RMS %.4f' % (len(copied), len(t), rms)
    return None


def read_topology(path):
    """Residue entries: atom types by name and bonds as name pairs."""
    res, cur = {}, None
    for line in open(path):
        w = line.split('!')[0].split()
        if not w or line.startswith('*'):
            continue
        key = w[0].upper()[:4]
        if key in ('RESI', 'PRES'):
            cur = res.setdefault(w[1], {'types': {}, 'bonds': []}) if key == 'RESI' else None
        elif cur is None:
            continue
        elif key == 'ATOM':
            cur['types'][w[1]] = w[2]
        elif key in ('BOND', 'DOUB'):
            cur['bonds'] += [tuple(w[k:k + 2]) for k in range(1, len(w) - 1, 2)]
    return res


def read_bond_lengths(path):
    lengths, section = {}, None
    for line in open(path):
        w = line.split('!')[0].split()
        if not w or line.startswith('*'):
            continue
        if w[0].isupper() and len(w) == 1:
            section = w[0][:4]
            continue
        if section == 'BOND' and len(w) >= 4:
            lengths[(w[0], w[1])] = lengths[(w[1], w[0])] = float(w[3])
    return lengths


def template_types(ali):
    """One-letter code of the template residue aligned to each model residue
    (None at a gap) from a two-entry PIR file: template first, model last."""
    seqs, cur = [], None
    for line in open(ali):
        if line.startswith('>P1;'):
            cur = []
            seqs.append(cur)
        elif cur is not None and ':' not in line:
            cur.append(line.strip().rstrip('*'))
    t, m = (''.join(x) for x in seqs)
    return [a if a != '-' else None for a, b in zip(t, m) if b != '-']


ONE = {'ALA': 'A', 'ARG': 'R', 'ASN': 'N', 'ASP': 'D', 'CYS': 'C', 'GLN': 'Q', 'GLU': 'E', 'GLY': 'G', 'HSD': 'H',
       'ILE': 'I', 'LEU': 'L', 'LYS': 'K', 'MET': 'M', 'PHE': 'F', 'PRO': 'P', 'SER': 'S', 'THR': 'T', 'TRP': 'W',
       'TYR': 'Y', 'VAL': 'V'}
MAIN_CHAIN = {'N', 'CA', 'C', 'O', 'CB'}


def check_family(model, top, par, aligned):
    m = atoms(model)
    undefined = [r for r in m if -999.0 in r['xyz']]
    if undefined:
        return 'family: %d atoms at -999' % len(undefined)
    residues = []
    for r in m:
        if not residues or residues[-1]['num'] != r['num']:
            residues.append({'num': r['num'], 'res': THREE_TO_TOP.get(r['res'], r['res']), 'xyz': {}, 'built': set()})
        residues[-1]['xyz'][r['name']] = r['xyz']
        # Atoms no template gave keep the temperature factor 0.
        if r['b'] == 0.0:
            residues[-1]['built'].add(r['name'])
    worst, count, skipped, bad = 0.0, 0, 0, []
    for k in range(1, len(residues) - 1):
        cur, nxt = residues[k], residues[k + 1]
        entry, nentry = top[cur['res']], top[nxt['res']]
        for a, b in entry['bonds']:
            pa, pb = cur['xyz'].get(a), (nxt['xyz'].get(b[1:]) if b.startswith('+') else cur['xyz'].get(b))
            if b.startswith('-') or a.startswith(('-', '+')) or pa is None or pb is None:
                continue
            built_b = b[1:] in nxt['built'] if b.startswith('+') else b in cur['built']
            if a not in cur['built'] and not built_b:
                continue
            # A side-chain atom taken by its name from a template residue of
            # another type (the delta carbons of Ile and Leu) is not where
            # this residue's topology puts it; only optimisation mends that.
            taken = [x for x, built in ((a, a in cur['built']), (b, built_b)) if not built]
            if any(x not in MAIN_CHAIN for x in taken) and aligned[k] != ONE[cur['res']]:
                skipped += 1
                continue
            tb = nentry['types'][b[1:]] if b.startswith('+') else entry['types'][b]
            ref = par[(entry['types'][a], tb)]
            dev = abs(math.dist(pa, pb) - ref)
            count += 1
            worst = max(worst, dev)
            if dev > 0.05:
                bad.append('%s %s %s-%s %.3f (%.3f)' % (cur['res'], cur['num'], a, b, math.dist(pa, pb), ref))
    print('family: %d atoms; %d bonds of built atoms, largest deviation %.3f A; %d bonds to atoms of another '
          'residue type left out' % (len(m), count, worst, skipped))
    if bad or count == 0:
        return 'family: %d bonds off by more than 0.05 A: %s' % (len(bad), '; '.join(bad[:10]))
    return None


def dihedral(a, b, c, d):
    """Dihedral a-b-c-d in degrees."""
    sub = lambda u, v: [u[i] - v[i] for i in range(3)]  # noqa: E731
    cross = lambda u, v: [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]  # noqa: E731
    dot = lambda u, v: sum(u[i] * v[i] for i in range(3))  # noqa: E731
    b0, b1, b2 = sub(a, b), sub(c, b), sub(d, c)
    n1, n2 = cross(b0, b1), cross(b1, b2)
    m = cross(n1, [x / math.sqrt(dot(b1, b1)) for x in b1])
    return math.degrees(math.atan2(dot(m, n2), dot(n1, n2)))


CHIRAL_CENTRES = [('CA', 'N', 'C', 'CB', None), ('CB', 'CA', 'CG1', 'CG2', 'ILE'), ('CB', 'CA', 'OG1', 'CG2', 'THR')]


def inverted_centres(records):
    """Residue numbers (with the centre) whose improper has the D sign."""
    res = {}
    for r in records:
        res.setdefault((r['chain'], r['num']), {'name': r['res']})[r['name']] = r['xyz']
    out = []
    for key, a in res.items():
        for centre, b, c, d, only in CHIRAL_CENTRES:
            if (only is None and a['name'] == 'GLY') or (only is not None and a['name'] != only):
                continue
            if all(x in a for x in (centre, b, c, d)) and dihedral(a[centre], a[b], a[c], a[d]) < 0.0:
                out.append('%s%s:%s' % (a['name'], key[1], centre))
    return out


def write_mirrored(template, path, every=4):
    """The template with the side chain of every `every`-th non-glycine
    residue mirrored through the plane of its N, CA and C."""
    lines = open(template).read().splitlines()
    res, order = {}, []
    for k, line in enumerate(lines):
        if line.startswith('ATOM  '):
            key = line[21:27]
            if key not in res:
                res[key] = {}
                order.append(key)
            res[key][line[12:16].strip()] = k
    pick = [key for key in order if lines[res[key]['CA']][17:20] != 'GLY'][::every]
    for key in pick:
        atoms = res[key]
        xyz = {n: [float(lines[k][30 + 8 * i:38 + 8 * i]) for i in range(3)] for n, k in atoms.items()}
        n, ca, c = xyz['N'], xyz['CA'], xyz['C']
        u = [n[i] - ca[i] for i in range(3)]
        v = [c[i] - ca[i] for i in range(3)]
        w = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        ln = math.sqrt(sum(x * x for x in w))
        w = [x / ln for x in w]
        for name, k in atoms.items():
            if name in ('N', 'CA', 'C', 'O', 'OXT'):
                continue
            p = xyz[name]
            d = sum((p[i] - ca[i]) * w[i] for i in range(3))
            q = [p[i] - 2.0 * d * w[i] for i in range(3)]
            lines[k] = lines[k][:30] + ''.join('%8.3f' % x for x in q) + lines[k][54:]
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return len(pick)


def check_chirality(start, model, mirrored):
    before, after = inverted_centres(atoms(start)), inverted_centres(atoms(model))
    # Every mirrored residue starts inverted at CA (Ile and Thr also at CB).
    if len([x for x in before if x.endswith(':CA')]) != mirrored:
        return 'chirality: %d residues inverted at the start, %d mirrored' % (len(before), mirrored)
    print('chirality: %d centres inverted at the start, %d in the model' % (len(before), len(after)))
    if after:
        return 'chirality: centres still inverted after optimisation: ' + ' '.join(after)
    return None


def main():
    prog, libs, script_dir, data, work = sys.argv[1:6]
    lib = os.path.dirname(os.path.abspath(libs))
    shutil.rmtree(work, ignore_errors=True)
    failures = []
    os.makedirs(os.path.join(work, 'chirality'))
    mirrored = write_mirrored(os.path.join(data, 'd1crj_cut.pdb'), os.path.join(work, 'chirality', 'd1crj_inv.pdb'))
    for name in ('roundtrip', 'self', 'family', 'chirality'):
        run(prog, libs, script_dir, os.path.join(work, name), name, data)
    for chain, written in (('d1crj_cut', 'd1crj_out'), ('4cup_A', '4cup_out')):
        failures.append(check_roundtrip(os.path.join(data, chain + '.pdb'),
                                        os.path.join(work, 'roundtrip', written + '.pdb')))
    failures.append(check_self(os.path.join(data, 'd1crj_cut.pdb'), os.path.join(work, 'self', 'self.pdb')))
    failures.append(check_family(os.path.join(work, 'family', 'target.pdb'), read_topology(os.path.join(lib, 'top.lib')),
                                 read_bond_lengths(os.path.join(lib, 'par.lib')),
                                 template_types(os.path.join(script_dir, 'model_cyt.ali'))))
    failures.append(check_chirality(os.path.join(work, 'chirality', 'chiral.ini.pdb'),
                                    os.path.join(work, 'chirality', 'chiral.pdb'), mirrored))
    failures = [f for f in failures if f]
    for f in failures:
        print('FAIL: ' + f)
    sys.exit(1 if failures else 0)


main()
