// SU and SB shapes in double precision, and the lognormal line.
#include "curves/shape.hpp"

#include <algorithm>
#include <cmath>

namespace korvath::curves {

// In t = w + 1 the equation (w - 1)(w + 2)^2 = b1 reads t^3 - 3 t - (2 + b1)
// = 0, which Cardano's formula solves as t = c + 1 / c with c^3 = a =
// 1 + b1 / 2 + sqrt(b1 + b1^2 / 4). Then e = t - 2 = (c - 1)^2 / c, and
// c - 1 = (a - 1) / (c^2 + c + 1) keeps its digits at small b1.
double lognormal_e(double b1) {
  const double am1 = 0.5 * b1 + std::sqrt(b1 + 0.25 * b1 * b1);
  const double c = std::cbrt(1.0 + am1);
  const double cm1 = am1 / (c * c + c + 1.0);
  return cm1 * cm1 / c;
}

// The SU curve x = sinh(u), u = (z - gamma) / delta normal with mean -Omega
// and variance 1 / delta^2, in e = omega - 1 = expm1(1 / delta^2) and
// H = -Omega >= 0. From E[exp(k u)] = omega^(k^2 / 2) exp(-k Omega):
//   mu2 = e B / 2,                B = w cosh 2H + 1
//   mu3 = sqrt(w) e^2 A / 4,      A = w (w + 2) sinh 3H + 3 sinh H
//   mu4 = e^2 C / 8,  C = w^2 (w^4 + 2 w^3 + 3 w^2 - 3) cosh 4H
//                         + 4 w^2 (w + 2) cosh 2H + 3 (2 w + 1)
// with w = 1 + e: skewness sqrt(w e / 2) A / B^1.5, kurtosis C / (2 B^2),
// with no cancellation. Near the lognormal line H grows without bound,
// while the shape is a smooth function of q = exp(-2H) down to q = 0.
shape_value su_shape(double ln_e, double q) {
  const double e = std::exp(ln_e), w = 1.0 + e, h = -0.5 * std::log(q);
  const double s1 = std::sinh(h), c1 = std::cosh(h);
  const double s2 = std::sinh(2 * h), c2 = std::cosh(2 * h);
  const double s3 = std::sinh(3 * h), c3 = std::cosh(3 * h);
  const double s4 = std::sinh(4 * h), c4 = std::cosh(4 * h);
  const double p = lognormal_kurt(w), dp = w * (6.0 + w * (6.0 + 4.0 * w));
  const double a = w * (w + 2) * s3 + 3 * s1;
  const double b = w * c2 + 1;
  const double c = w * w * p * c4 + 4 * w * w * (w + 2) * c2 + 3 * (2 * w + 1);
  const double a_w = (2 * w + 2) * s3, a_h = 3 * w * (w + 2) * c3 + 3 * c1;
  const double b_w = c2, b_h = 2 * w * s2;
  const double c_w =
      (2 * w * p + w * w * dp) * c4 + 4 * w * (3 * w + 4) * c2 + 6;
  const double c_h = 4 * w * w * p * s4 + 8 * w * w * (w + 2) * s2;
  const double root = std::sqrt(0.5 * w * e) / (b * std::sqrt(b));
  shape_value v;
  v.skew = root * a;
  v.kurt = c / (2 * b * b);
  // d/d(ln e) = e d/dw; d/dq = -1 / (2 q) d/dH.
  v.skew_d[0] =
      root * (a * (0.5 * e / w + 0.5) + e * (a_w - 1.5 * a * b_w / b));
  v.kurt_d[0] = e * (c_w - 2 * c * b_w / b) / (2 * b * b);
  v.skew_d[1] = -root * (a_h - 1.5 * a * b_h / b) / (2 * q);
  v.kurt_d[1] = -(c_h - 2 * c * b_h / b) / (4 * b * b * q);
  return v;
}

namespace {

// A value with its derivative in one variable, for the Newton step of the
// SU solve.
struct dual {
  double v, d;
};
dual operator+(dual a, dual b) { return {a.v + b.v, a.d + b.d}; }
dual operator-(dual a, dual b) { return {a.v - b.v, a.d - b.d}; }
dual operator*(dual a, dual b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
dual operator*(double a, dual b) { return {a * b.v, a * b.d}; }
dual operator+(double a, dual b) { return {a + b.v, b.d}; }
dual reciprocal(dual a) {
  const double r = 1 / a.v;
  return {r, -a.d * r * r};
}
dual sqrt(dual a) {
  const double r = std::sqrt(a.v);
  return {r, 0.5 * a.d / r};
}

// The skewness^2 of the SU curve of e = omega - 1 with kurtosis 3 + kappa,
// with its derivative in e, and s = cosh(2 Omega) - 1 as the ratio s_num /
// s_den of two non-negative numbers (s_den is 0 on the lognormal line).
struct su_point {
  dual b1;
  double s_num, s_den;
};

// For fixed kurtosis k = 3 + kappa, the SU curves of omega = w = 1 + e have
// c = cosh(2 Omega) at the root of the kurtosis equation C = 2 k B^2, a
// quadratic in c; in s = c - 1 >= 0 it reads K2 s^2 + K1 s + K0 = 0 with
//   K2 = 2 w^2 (p - kappa),  p = w^4 + 2 w^3 + 3 w^2 - 6
//                              = e (16 + e (15 + e (6 + e))),
//   K1 = 4 w (4 e + e^2 + p w - kappa (2 + e)),
//   K0 = (w + 1)^2 ((w^2 + 3) e (2 + e) - 2 kappa),
// every coefficient formed without the cancellation of 3 against 3 at the
// normal point. K2 > 0 above the lognormal e (where p = kappa) and K0 <= 0
// up to the symmetric e (where K0 = 0), so the root s >= 0 is taken from
// the form without cancellation, as s = a / b: a = sqrt(K1^2 - 4 K2 K0) - K1,
// b = 2 K2 for K1 < 0, and a = -2 K0, b = K1 + sqrt(...) otherwise. Then
//   b1 = w e s N^2 / (4 D^3),  N = w (w + 2) (3 + 2 s) + 3,  D = w (1 + s) + 1,
// and with N' = b N, D' = b D, linear in a and b, b1 = w e a N'^2 / (4 D'^3):
// one division, and finite on the line itself (b = 0), where it is the
// lognormal e (w + 2)^2.
su_point su_b1(double e_value, double kappa) {
  const dual e{e_value, 1};
  const dual w = 1.0 + e;
  const dual p = e * (16.0 + e * (15.0 + e * (6.0 + e)));
  const dual k2 = 2.0 * (w * w * (p + dual{-kappa, 0}));
  const dual k1 =
      4.0 * (w * (4.0 * e + e * e + p * w + dual{-kappa, 0} * (2.0 + e)));
  const dual wp1 = 1.0 + w;
  const dual k0 =
      wp1 * wp1 * ((3.0 + w * w) * e * (2.0 + e) + dual{-2 * kappa, 0});
  const dual root = sqrt(k1 * k1 - 4.0 * (k2 * k0));
  const bool negative = k1.v < 0;
  const dual a = negative ? root - k1 : -2.0 * k0;
  const dual b = negative ? 2.0 * k2 : k1 + root;
  const dual ww2 = w * (2.0 + w);
  const dual n = (3.0 * ww2 + dual{3, 0}) * b + 2.0 * (ww2 * a);
  const dual d = wp1 * b + w * a;
  const dual q = reciprocal(4.0 * (d * d * d));
  return {w * e * a * n * n * q, std::max(a.v, 0.0), std::max(b.v, 0.0)};
}

// Gauss-Legendre rule of 10 points on [-1, 1]: nodes and weights of the
// positive half.
constexpr double gl_node[5] = {0.14887433898163121088, 0.43339539412924719080,
                               0.67940956829902440623, 0.86506336668898451073,
                               0.97390652851717172008};
constexpr double gl_weight[5] = {0.29552422471475287017, 0.26926671930999635509,
                                 0.21908636251598204400, 0.14945134915058059315,
                                 0.066671344308688137594};

constexpr double inv_sqrt_2pi = 0.39894228040143267794;

// Gauss-Hermite rules for the weight phi(z), the standard normal density:
// 24 points: the positive nodes and their weights (which sum to 1/2).
constexpr double gh24_node[12] = {
    0.31737009662945231932, 0.9534219229321090849, 1.593480429816420107,
    2.2404678516917523625,  2.8977286432233136893, 3.5693067640735602471,
    4.2603836050199054888,  4.9780413746391203346, 5.7327471752512011483,
    6.5416750050986344415,  7.4378906660216631085, 8.5078035191952572051};
constexpr double gh24_weight[12] = {
    0.24087011554664032552,     0.16145951286700008649,
    0.072069364017178329609,    0.021126344408967546632,
    0.0039766089291813086419,   0.00046471871877939570042,
    0.000032095005652745912496, 1.2176597454425813213e-6,
    2.2674616734806419913e-8,   1.7186649279648580221e-10,
    3.7149741527623985404e-13,  9.3901936890419560729e-17};
// 48 points: the positive nodes and their weights (which sum to 1/2).
constexpr double gh48_node[24] = {
    0.22555707298016331275, 0.67690814220634741736, 1.1289732315096481443,
    1.5822393196749639645,  2.0372103032590330197,  2.4944147430400234149,
    2.9544146888801193518,  3.4178160486847761347,  3.8852811172483914356,
    4.3575441087902914394,  4.8354308858789560246,  5.3198846204190855885,
    5.8119999877025306408,  6.3130699149054990322,  6.8246513207459789233,
    7.3486605659089134159,  7.8875173165003657308,  8.4443713225234490325,
    9.0234802804176512572,  9.6308856869490599666,  10.27574158173351791,
    10.973300958513552299,  11.75317846161661655,   12.693012315439578619};
constexpr double gh48_weight[24] = {
    0.1754635418118660915,      0.14328245699317617574,
    0.095463400561429267951,    0.051805183549560263765,
    0.022838212100091340542,    0.0081496968553519282305,
    0.0023430821117604015733,   0.00053958658462718844625,
    0.000098818049176113387365, 0.000014266092324246813974,
    1.6063936955426133355e-6,   1.3927916895599596459e-7,
    9.154055746313820344e-9,    4.474287153436374991e-10,
    1.5883609812463567292e-11,  3.975805958471490283e-13,
    6.7566772746571167232e-15,  7.4199935980647180142e-17,
    4.9254651096989571526e-19,  1.798854916237309358e-21,
    3.1394766447992078424e-24,  2.079058971418662697e-27,
    3.3764561431353731849e-31,  4.4771554738758703367e-36};
// 64 points: the positive nodes and their weights (which sum to 1/2).
constexpr double gh64_node[32] = {
    0.19558891056727554851, 0.58688282330529248139, 0.97852590898502922345,
    1.3707539637008052653,  1.7638073769428100577,  2.1579331167626104015,
    2.5533868709840825572,  2.9504354015399628883,  3.3493591797524944691,
    3.7504553852256111281,  4.1540413713409088006,  4.5604587281440501982,
    4.9700781116024263438,  5.3833050611646138759,  5.8005871018292095138,
    6.2224225326264550821,  6.6493714563417205189,  7.0820698308048407782,
    7.5212476617873089321,  7.9677529819412204922,  8.4225840923285868388,
    8.8869339058381802108,  9.3622525462523068969,  9.8503384578821501578,
    10.35347592126900265,   10.874651988398704695,  11.417918056820672575,
    11.989036605128155307,  12.596752480605721651,  13.255649357397284797,
    13.994049908876469471,  14.886186143339452306};
constexpr double gh64_weight[32] = {
    0.15310831636189678144,     0.13145323131750089789,
    0.096863363895975273791,    0.061213638510676545893,
    0.033140485961927975365,    0.015347721995577662123,
    0.0060684460158915065243,   0.0020438258387848810318,
    0.00058468608306960152689,  0.00014160238834136034286,
    0.000028919958244145685886, 4.9583797210632405885e-6,
    7.0994246219066312964e-7,   8.4376410475409847257e-8,
    8.2660844214793076969e-9,   6.6214234109506932512e-10,
    4.2964262489852520136e-11,  2.2337268555257720583e-12,
    9.1869287873296629767e-14,  2.9442931469977302311e-15,
    7.2221535735244134023e-17,  1.3269088554685256722e-18,
    1.7784691911122814619e-20,  1.6829001120429500213e-22,
    1.078565110354768806e-24,   4.4355444204707805546e-27,
    1.088380154145858961e-29,   1.4384921208585609075e-32,
    8.7866356793104647489e-36,  1.9301704298297753957e-39,
    9.4769631900430299655e-44,  3.1231879651077211753e-49};
// 96 points: the positive nodes and their weights (which sum to 1/2).
constexpr double gh96_node[48] = {
    0.1599035480351620831, 0.47975302727211224916, 0.79972980222001473185,
    1.1199192255308022217, 1.4404073883134992436,  1.7612814260056507016,
    2.082629834989802059,  2.4045428034012716573,  2.7271125598734236649,
    3.0504337443542033287, 3.3746038056170980195,  3.6997234306995205822,
    4.0258970122558641485, 4.3532331607420036862,  4.6818452694924991041,
    5.0118521421623353164, 5.3433786937479090096,  5.6765567385632542836,
    6.0115258812399243323, 6.3484345301911482984,  6.6874410572303718708,
    7.0287151324257815596, 7.3724392701639925802,  7.7188106312770051819,
    8.0680431376325067147, 8.4203699707426891087,  8.7760465460465728587,
    9.1353540814805790881, 9.4986039155585157889,  9.8661427805550585349,
    10.238359306723169859, 10.615692133275448683,  10.998640145991570009,
    11.387775573595228169, 11.783760994609706776,  12.187371799424481006,
    12.599526434338051659, 13.021328034672975813,  13.454123227963488325,
    13.899587739349905883, 14.359855604375673888,  14.83772298389060206,
    15.336987796461974937, 15.863057027087041733,  16.424140084408313634,
    17.03392904947588832,  17.71900804806184631,   18.54900896248455785};
constexpr double gh96_weight[48] = {
    0.12596662157577189684,     0.11374796211265735074,
    0.092741275331100048338,    0.068257414318972053469,
    0.045334861632414651385,    0.027160033930641526959,
    0.014669121149733362452,    0.0071377740561971695639,
    0.0031265306493637919652,   0.0012317003204237977127,
    0.0004359469338436625461,   0.00013846233153272044613,
    0.000039411082217868771668, 0.00001003795157156321091,
    2.2839709912385519269e-6,   4.633996277892736268e-7,
    8.3667589102383887015e-8,   1.3412852546444993368e-8,
    1.9044697436851043617e-9,   2.3885495136294536377e-10,
    2.6381563523339001248e-11,  2.5576425430021221023e-12,
    2.1685651916482661334e-13,  1.6016029944695380839e-14,
    1.0257920845523635589e-15,  5.6695701760815773367e-17,
    2.6893964933142350077e-18,  1.0882536241221217339e-19,
    3.7309581702804982621e-21,  1.0754921419892963178e-22,
    2.5843274261892714786e-24,  5.126207174537701541e-26,
    8.3005916019903716645e-28,  1.0832274734904938615e-29,
    1.1224816337266565285e-31,  9.0770950516794066551e-34,
    5.6118809830448397972e-36,  2.5881642354268184613e-38,
    8.6422501997929379242e-41,  2.0135579608787543506e-43,
    3.123954294750035276e-46,   3.037158064352367595e-49,
    1.7051467545730877655e-52,  4.9274810915145201978e-56,
    6.1687500252443150021e-60,  2.5211953582872329773e-64,
    1.9638544529325154046e-69,  7.4209951758635048774e-76};
// 128 points: the positive nodes and their weights (which sum to 1/2).
constexpr double gh128_node[64] = {
    0.13857004990306980884, 0.4157308600647433758, 0.69295384155874768004,
    0.97028057638770039252, 1.2477528490286337686, 1.5254127290378042099,
    1.8033026552926759096,  2.081465522370932772,  2.3599447695912871977,
    2.6387844732722765188,  2.9180294428037945927, 3.1977253211725804931,
    3.4779186906382422037,  3.7586571843218058511, 4.0399896045456750093,
    4.3219660488539820537,  4.6046380447476935151, 4.8880586942920042987,
    5.1722828298975562205,  5.4573671827455201408, 5.7433705655240509758,
    6.030354071375496445,   6.3183812912266560421, 6.6075185519964949874,
    6.8978351785570563435,  7.1894037827763023943, 7.4823005835116930179,
    7.7766057620697642997,  8.0724038584240352604, 8.3697842144218514433,
    8.6688414713491640363,  8.9696761306104750746, 9.2723951879832708351,
    9.5771128540052031609,  9.8839513756564404258, 10.193041977751656022,
    10.504525946545416887,  10.818555883234885487, 11.135297161657642692,
    11.454929632998396193,  11.777649631382979572, 12.103672348754633391,
    12.433234666673769685,  12.766598558490151134, 13.104055210370902754,
    13.445930057868801023,  13.792589002008446785, 14.144446164336120869,
    14.501973678238030401,  14.865714216848539078, 15.236297263452699283,
    15.614460601682158687,  16.001079250440699981, 16.39720529236813201,
    16.804124122440771539,  17.223436323711703884, 17.657181231381155025,
    18.108031803317019513,  18.579619284632018144, 19.077113629128601874,
    19.6083637625564644,    20.186457950290964337, 20.836799852018737219,
    21.625898907690552988};
constexpr double gh128_weight[64] = {
    0.10950785080521371146,     0.1014261013430371147,
    0.087003921269696775584,    0.06911507066971074615,
    0.05083837772724742803,     0.034619079629713311977,
    0.021819442458757979962,    0.012724906860791786089,
    0.0068644488872042964645,   0.0034239889539721503866,
    0.0015785118468254739025,   0.00067226789224916512667,
    0.00026435189698678839278,  0.000095920177654245920819,
    0.000032095299728870008447, 9.8961594058614130279e-6,
    2.8096215481417638427e-6,   7.3386791005795162398e-7,
    1.7618924095448134047e-7,   3.8842089562090074319e-8,
    7.8545949988050279293e-9,   1.455269048674314061e-9,
    2.4673063603964740701e-10,  3.8228247716085384599e-11,
    5.4051147813193780164e-12,  6.9633095720377591144e-13,
    8.1601409280783402268e-14,  8.6831582642745362124e-15,
    8.3738362877859538405e-16,  7.3037058690019447451e-17,
    5.7487151493548740557e-18,  4.0735093403078810908e-19,
    2.5918912782878507662e-20,  1.4767423042340974526e-21,
    7.5114387793702881693e-23,  3.399797421483150737e-24,
    1.3644380407490691255e-25,  4.8367016604633417517e-27,
    1.5080356640555254946e-28,  4.116634688706126574e-30,
    9.7892705042539024364e-32,  2.0166273407080995051e-33,
    3.5769131721694964611e-35,  5.4256465199669357232e-37,
    6.9851497535117855516e-39,  7.5685890556700333697e-41,
    6.8367339071283277397e-43,  5.0935262061544645543e-45,
    3.0918813633308694436e-47,  1.5079341842218398423e-49,
    5.8138960939899062806e-52,  1.7388759553681573374e-54,
    3.9454189007399633784e-57,  6.612180625262750645e-60,
    7.9238579725106479993e-63,  6.5229070054812176325e-66,
    3.5060118257271204902e-69,  1.1518414407240979111e-72,
    2.1163969188186725801e-76,  1.9189385862988802115e-80,
    7.1158382075459270708e-85,  7.9251133709205287192e-90,
    1.4715037015359474061e-95,  1.0150142860927933423e-102};
// 160 points: the positive nodes and their weights (which sum to 1/2).
constexpr double gh160_node[80] = {
    0.12398896599620358963, 0.37197877554215989726, 0.6200042325465890087,
    0.86808915136171135097, 1.1162574205983685849,  1.3645330332084136484,
    1.6129401169493610144,  1.8615029653453008321,  2.1102460692617510095,
    2.3591941492166986826,  2.6083721885556243118,  2.8578054676248782391,
    3.1075195990854755695,  3.3575405645182913155,  3.6078947524818924048,
    3.8586089981959753208,  4.1097106250367499731,  4.3612274880458107394,
    4.6131880196712841282,  4.8656212779795945582,  5.1185569975983422414,
    5.3720256436758855942,  5.6260584691716673915,  5.8806875758235884472,
    6.1359459791753634449,  6.39186767808843282,    6.6484877292104057618,
    6.9058423269260585763,  7.1639688893786546344,  7.422906151220022112,
    7.6826942638288882178,  7.9433749038301651552,  8.2049913908552912741,
    8.4675888156078373946,  8.7312141794423796836,  8.9959165468317166829,
    9.2617472122922247785,  9.5287598835647944644,  9.7970108831158225538,
    10.066559370337058317,  10.337467587194441842,  10.609801130516456996,
    10.883629254636890973,  11.159025208733908107,  11.436066613960438852,
    11.714835886369646487,  11.995420712741258181,  12.277914587757898417,
    12.562417422627104353,  12.849036237274619609,  13.137885950752565885,
    13.429090287650002904,  13.722782822246136537,  14.019108187152998277,
    14.318223479585992958,  14.620299906629623114,  14.92552472155645154,
    15.234103517282279482,  15.546262961633439407,  15.86225408403197908,
    16.182356257044862581,  16.506882062798122364,  16.836183299247194383,
    17.17065847348929156,   17.510762262425971264,  17.857017617111492383,
    18.210031482163152326,  18.570515556708319418,  18.939314245079311933,
    19.317443126848900593,  19.706143281291895667,  20.106960353413291548,
    20.521863863282601253,  20.953435342325984036,  21.405181735658187248,
    21.882095608543611458,  22.391755527640907236,  22.946796470962152002,
    23.571736048831997099,  24.330742846245840453};
constexpr double gh160_weight[80] = {
    0.09817215048274675888,     0.092325548539534776123,
    0.081654266710276529466,    0.06791079991175326363,
    0.053109364581616819827,    0.039051224264326226666,
    0.026994672855455260245,    0.017540396422436077718,
    0.010711395570499799253,    0.0061463121580186549524,
    0.0033132229398914635038,   0.0016774461403057325594,
    0.00079742774345868443775,  0.00035583624717647797955,
    0.00014899935391034023312,  0.000058524929508721834157,
    0.000021555297469272457599, 7.4412344359914928417e-6,
    2.406697762622262313e-6,    7.2891607316118485697e-7,
    2.0662946440984829749e-7,   5.479362738381886596e-8,
    1.3584374288239352236e-8,   3.1466861995086079127e-9,
    6.8059204036055199627e-10,  1.3735281790849814756e-10,
    2.5845478283068709611e-11,  4.5309296868070164874e-12,
    7.3940897293364371333e-13,  1.122261306571980111e-13,
    1.5827397807300365443e-14,  2.0720561225492924874e-15,
    2.5154436798275089317e-16,  2.8285654699581038419e-17,
    2.9426934868734528713e-18,  2.8288429487721399917e-19,
    2.5094741227647035515e-20,  2.0514298533094753862e-21,
    1.5430610357394422762e-22,  1.066286988792907636e-23,
    6.7576918623461684157e-25,  3.9208285365445164232e-26,
    2.0786620086339713328e-27,  1.0049237092048188726e-28,
    4.4206147839616739577e-30,  1.7653266993351410502e-31,
    6.3838430465148324174e-33,  2.0849640568745579085e-34,
    6.132448920134283374e-36,   1.619401877121509361e-37,
    3.8266949467855783346e-39,  8.0628835777457975748e-41,
    1.5089537504117061042e-42,  2.497814002629571586e-44,
    3.6405188643983865584e-46,  4.6486469326097771575e-48,
    5.1723520126168999584e-50,  4.9848855918134385535e-52,
    4.1340088834202187769e-54,  2.9287115866050544337e-56,
    1.7581632571364231732e-58,  8.8633464057861918125e-61,
    3.7144031403179994502e-63,  1.2792607404338720812e-65,
    3.5739669824337862285e-68,  7.9795759263430153237e-71,
    1.3994321101363096139e-73,  1.8893682979102664177e-76,
    1.9175332742659808143e-79,  1.4219062774308670149e-82,
    7.4419069491933407145e-86,  2.63390016754598764e-89,
    5.9717328381610272074e-93,  8.0834812475674592807e-97,
    5.9413937846853498245e-101, 2.0742507904436406991e-105,
    2.8135652031554181284e-110, 1.0652214339451749666e-115,
    5.9860020883674993926e-122, 9.9358170622444871114e-130};

}  // namespace

// Newton steps on b1(e) = target from the symmetric e, where
// (w^2 + 3)(w^2 - 1) = 2 kappa: w^2 - 1 = 2 kappa / (sqrt(4 + 2 kappa) + 2),
// e = (w^2 - 1) / (w + 1), and b1 = 0. Each step stays inside the bracket
// that the signs of the residuals narrow; one that leaves it bisects
// instead. The lower end of the bracket is the lognormal e, the root of
// p(e) = kappa, found only when a step falls below it (p is increasing and
// convex, so Newton steps from above, from its upper bounds kappa / 16 and
// kappa^(1/4), fall to it monotonically). At most 100 steps of each.
su_root su_solve(double b1, double kurt) {
  su_root r;
  const double kappa = kurt - 3;
  if (!(kappa > 0) || !(b1 >= 0)) return r;
  const double u = 2 * kappa / (std::sqrt(4 + 2 * kappa) + 2);  // w^2 - 1
  double hi = u / (std::sqrt(1 + u) + 1);
  if (b1 == 0) {  // the symmetric curve
    r.e = hi;
    r.s = 0;
    r.converged = true;
    return r;
  }
  double lo = 0;  // the lognormal e, once known
  bool lo_known = false;
  // The first step from the symmetric e, where s = 0 and K0 = 0: there
  // ds/de = -K0' / K1 with K0' = 4 w (w + 1)^2 (w^2 + 1), and b1 = w e s
  // 9 (w + 1)^4 / (4 (w + 1)^3) to first order in s.
  double e = hi;
  {
    const double w = 1 + e, wp1 = w + 1;
    const double p = e * (16 + e * (15 + e * (6 + e)));
    const double slope = -2.25 * w * e * wp1 * wp1 * wp1 * (w * w + 1) /
                         (4 * e + e * e + p * w - kappa * (2 + e));
    e = hi + b1 / slope;
  }
  su_point f{{0.0, 0.0}, 0.0, 1.0}, best = f;  // b1 = 0 at hi
  double best_e = hi;
  int it = 0;
  for (; it < 100; ++it) {
    const double p = e * (16 + e * (15 + e * (6 + e)));
    if (!(p > kappa) || !(e < hi)) {
      if (!lo_known) {
        lo = std::min(kappa / 16, std::sqrt(std::sqrt(kappa)));
        for (int i = 0; i < 100; ++i) {
          const double q = lo * (16 + lo * (15 + lo * (6 + lo)));
          const double dq = 16 + lo * (30 + lo * (18 + 4 * lo));
          const double next = lo - (q - kappa) / dq;
          if (!(next < lo)) break;
          lo = next;
        }
        lo_known = true;
      }
      e = 0.5 * (lo + hi);
      continue;
    }
    f = su_b1(e, kappa);
    const double res = f.b1.v - b1;
    if (std::fabs(res) < std::fabs(best.b1.v - b1)) best = f, best_e = e;
    if (res > 0) {
      lo = e;  // b1 too large: e must grow
    } else {
      hi = e;
    }
    const double step = res / f.b1.d;
    if (std::fabs(res) <= 1e-12 * b1 || std::fabs(step) <= 1e-16 * e) break;
    double next = e - step;
    if (!(next > lo && next < hi)) {
      // At the rounding floor of b1 (near the symmetric curve, b1 is a
      // small difference) a step can point the wrong way.
      if (std::fabs(best.b1.v - b1) <= 1e-10 * b1) break;
      next = 0.5 * (lo + hi);
    }
    if (next == e || !(hi - lo > 4e-16 * hi)) break;
    e = next;
  }
  r.e = best_e;
  r.s = best.s_num / best.s_den;
  r.iterations = it + 1;
  r.converged = std::fabs(best.b1.v - b1) <= 1e-10 * b1;
  return r;
}

su_moment_value su_moments(double e, double h) {
  const double w = 1 + e;
  const double x = std::expm1(h);
  const double s1 = x * (x + 2) / (2 * (x + 1));  // sinh h
  const double c2 = 1 + 2 * s1 * s1;              // cosh 2h
  const double c4 = 2 * c2 * c2 - 1;              // cosh 4h
  const double s3 = s1 * (2 * c2 + 1);            // sinh 3h
  const double a = w * (w + 2) * s3 + 3 * s1;
  const double b = w * c2 + 1;
  const double c = w * w * lognormal_kurt(w) * c4 + 4 * w * w * (w + 2) * c2 +
                   3 * (2 * w + 1);
  su_moment_value v;
  v.mean = s1 == 0 ? 0.0 : std::sqrt(w) * s1;  // symmetric: 0, even for w inf
  v.sd = std::sqrt(0.5 * e * b);
  v.skew = std::sqrt(0.5 * w * e) * a / (b * std::sqrt(b));
  v.kurt = c / (2 * b * b);
  return v;
}

// The moments E[(y - c)^j], j = 1 ... 4, about the median c = y(0), and
// their derivatives, as integrals over z of phi(z) times a function of
// t = (z - gamma) / delta: dy/dgamma = -y (1 - y) / delta and
// dy/ddelta = -t y (1 - y) / delta. The central moments follow by the
// binomial shift to the mean m1 = c + E[y - c], which loses nothing since
// the median lies within a standard deviation of the mean.
//
// The integrands are analytic but for the poles of the logistic, pi delta
// from the real axis at z = gamma. For delta >= 0.55 a Gauss-Hermite rule in
// z resolves them: 160 points for delta < 0.65, 128 below 0.85, 96 below 1,
// 64 below 1.5, 48 below 2.5 and 24 beyond, each within about 1e-13 of the
// moments (the error falls like exp(-c pi delta sqrt(n))). Next to the
// boundary (delta <= 0.25, |gamma| <= 5), panels that grow away from gamma,
// with the far tails, where y is 0 or 1, in closed form. Otherwise composite
// 10-point Gauss-Legendre over [-9, U + 9], where U bounds the mode of
// phi(z) y^4 (the integrands fall off like a unit normal beyond their modes,
// so what is left out is below exp(-40) of them), and never beyond z = 40,
// where phi(z) is below the least double. Panels of width 2 delta within 40
// delta of gamma resolve the poles (about 1e-16), and panels of width 1 the
// normal factor elsewhere, where y is 0 or 1 to within exp(-40). So the rule
// has at most 49 + 40 + 49 panels, whatever gamma and delta are (the graded
// rule at most 2 x 64).
sb_value sb_moments(double gamma, double delta) {
  constexpr double half_width = 40.0, tail = 9.0, top = 40.0;
  const double a = gamma / delta;
  const double c = 1.0 / (1.0 + std::exp(a));
  double s[13] = {};  // mass, E[d^j], E[d^(j-1) y q], E[d^(j-1) y q t]
  auto add = [&](double z, double wt) {
    const double t = (z - gamma) / delta;
    const double ex = std::exp(-t);
    const double y = 1.0 / (1.0 + ex), yq = std::isinf(ex) ? 0.0 : y * y * ex;
    // y - c without the cancellation of two numbers near 1/2 when delta is
    // large (the SB curves next to the normal point, where y - c is of the
    // order of 1 / delta): exp(-t0) - exp(-t) = exp(-t) expm1(z / delta),
    // t0 = -a, over the two denominators.
    const double d = delta >= 2.5 && std::fabs(a) < 40
                         ? ex * std::expm1(z / delta) * y * c
                         : y - c;
    s[0] += wt;
    double dp = wt;  // wt d^(j-1)
    for (int j = 0; j < 4; ++j) {
      s[5 + j] += dp * yq;
      s[9 + j] += dp * yq * t;
      dp *= d;
      s[1 + j] += dp;
    }
  };
  if (delta >= 0.55) {
    const int half = delta < 0.65   ? 80
                     : delta < 0.85 ? 64
                     : delta < 1.0  ? 48
                     : delta < 1.5  ? 32
                     : delta < 2.5  ? 24
                                    : 12;
    const double* node = half == 80   ? gh160_node
                         : half == 64 ? gh128_node
                         : half == 48 ? gh96_node
                         : half == 32 ? gh64_node
                         : half == 24 ? gh48_node
                                      : gh24_node;
    const double* weight = half == 80   ? gh160_weight
                           : half == 64 ? gh128_weight
                           : half == 48 ? gh96_weight
                           : half == 32 ? gh64_weight
                           : half == 24 ? gh48_weight
                                        : gh24_weight;
    for (int k = 0; k < half; ++k) {
      add(node[k], weight[k]);
      add(-node[k], weight[k]);
    }
  } else if (delta <= 0.25 && std::fabs(gamma) <= 5.0) {
    // Next to the boundary line: y is 0 or 1 to within exp(-50) beyond 50
    // delta from gamma, where the normal masses on either side are taken in
    // closed form (at least Phi(-5) of the distribution lies on the far side
    // of gamma, so what this neglects is below 1e-15 of every moment). In
    // the window, panels from gamma outwards grow from 2 delta by 1.6 up to
    // a width of 1: each panel's width is at most 0.6 of its distance from
    // the poles, which the 10-point rule resolves to far below 1e-16.
    const double reach = 50.0 * delta;
    const double lo = -tail, hi = top;
    const double below =
        0.5 * std::erfc((reach - gamma) * 0.70710678118654752440);
    const double above =
        0.5 * std::erfc((gamma + reach) * 0.70710678118654752440);
    const double ends[2][2] = {{below, -c}, {above, 1.0 - c}};
    for (const auto& [mass, d] : ends) {
      s[0] += mass;
      double dp = mass;
      for (int j = 0; j < 4; ++j) s[1 + j] += (dp *= d);
    }
    for (double side : {-1.0, 1.0}) {
      double x = 0;
      for (int k = 0; k < 64 && x < reach; ++k) {
        const double next =
            std::min(x + std::min(std::max(2.0 * delta, 0.6 * x), 1.0), reach);
        const double u = std::clamp(gamma + side * x, lo, hi),
                     v = std::clamp(gamma + side * next, lo, hi);
        x = next;
        const double h = 0.5 * (v - u), mid = 0.5 * (u + v);
        if (h == 0) continue;
        for (int n = 0; n < 10; ++n) {
          const double z = mid + (n < 5 ? -h : h) * gl_node[n < 5 ? n : n - 5];
          add(z, gl_weight[n < 5 ? n : n - 5] * std::fabs(h) *
                     std::exp(-0.5 * z * z) * inv_sqrt_2pi);
        }
      }
    }
  } else {
    const double upper =
        std::min(4.0 / delta, gamma + delta * std::log1p(4.0 / delta) + 1.0);
    const double lo = -tail, hi = std::min(upper + tail, top);
    const double edge[4] = {lo, std::clamp(gamma - half_width * delta, lo, hi),
                            std::clamp(gamma + half_width * delta, lo, hi), hi};
    for (int seg = 0; seg < 3; ++seg) {
      const double len = edge[seg + 1] - edge[seg];
      if (!(len > 0)) continue;  // empty, or NaN bounds
      const double width = seg == 1 ? std::min(1.0, 2.0 * delta) : 1.0;
      const int panels =
          static_cast<int>(std::ceil(std::min(len / width, 50.0)));
      const double h = 0.5 * len / panels;
      for (int p = 0; p < panels; ++p) {
        const double mid = edge[seg] + (2 * p + 1) * h;
        for (int k = 0; k < 10; ++k) {
          const double z = mid + (k < 5 ? -h : h) * gl_node[k < 5 ? k : k - 5];
          add(z, gl_weight[k < 5 ? k : k - 5] * h * std::exp(-0.5 * z * z) *
                     inv_sqrt_2pi);
        }
      }
    }
  }
  // Moments about c, r[j] = E[(y - c)^j], and their derivatives in gamma
  // and delta.
  double r[5] = {1}, rg[5] = {0}, rd[5] = {0};
  for (int j = 1; j <= 4; ++j) {
    r[j] = s[j] / s[0];
    rg[j] = -j * s[4 + j] / (s[0] * delta);
    rd[j] = -j * s[8 + j] / (s[0] * delta);
  }
  // The central moments mu_k = E[(y - c - d)^k], d = r[1], by the binomial
  // shift, and the derivatives of skewness mu3 / mu2^1.5 and kurtosis
  // mu4 / mu2^2 from the derivatives dr of r.
  const double d = r[1];
  const double mu2 = r[2] - d * d;
  const double mu3 = r[3] - 3 * d * r[2] + 2 * d * d * d;
  const double mu4 = r[4] - 4 * d * r[3] + 6 * d * d * r[2] - 3 * d * d * d * d;
  const double sd = std::sqrt(mu2);
  sb_value v;
  v.m1 = c + d;
  v.mu2 = mu2;
  v.skew = mu3 / (mu2 * sd);
  v.kurt = mu4 / (mu2 * mu2);
  auto shape_derivatives = [&](const double* dr, double& skew_d,
                               double& kurt_d) {
    const double dd = dr[1];
    const double dmu2 = dr[2] - 2 * d * dd;
    const double dmu3 = dr[3] - 3 * (dd * r[2] + d * dr[2]) + 6 * d * d * dd;
    const double dmu4 = dr[4] - 4 * (dd * r[3] + d * dr[3]) +
                        6 * (2 * d * dd * r[2] + d * d * dr[2]) -
                        12 * d * d * d * dd;
    skew_d = (dmu3 - 1.5 * mu3 * dmu2 / mu2) / (mu2 * sd);
    kurt_d = (dmu4 - 2 * mu4 * dmu2 / mu2) / (mu2 * mu2);
  };
  shape_derivatives(rg, v.skew_g, v.kurt_g);
  shape_derivatives(rd, v.skew_d, v.kurt_d);
  return v;
}

shape_value sb_shape(double ln_delta, double gamma) {
  const double delta = std::exp(ln_delta);
  const sb_value m = sb_moments(gamma, delta);
  shape_value v;
  v.skew = m.skew;
  v.kurt = m.kurt;
  v.skew_d[0] = delta * m.skew_d;  // d/d(ln delta) = delta d/ddelta
  v.kurt_d[0] = delta * m.kurt_d;
  v.skew_d[1] = m.skew_g;
  v.kurt_d[1] = m.kurt_g;
  return v;
}

// gamma = -delta ln q: at fixed q, d/d(ln delta) = delta d/ddelta +
// gamma d/dgamma, and d/dq = -(delta / q) d/dgamma.
shape_value sb_shape_q(double ln_delta, double q) {
  const double delta = std::exp(ln_delta), gamma = -delta * std::log(q);
  const sb_value m = sb_moments(gamma, delta);
  shape_value v;
  v.skew = m.skew;
  v.kurt = m.kurt;
  v.skew_d[0] = delta * m.skew_d + gamma * m.skew_g;
  v.kurt_d[0] = delta * m.kurt_d + gamma * m.kurt_g;
  v.skew_d[1] = -(delta / q) * m.skew_g;
  v.kurt_d[1] = -(delta / q) * m.kurt_g;
  return v;
}

}  // namespace korvath::curves
